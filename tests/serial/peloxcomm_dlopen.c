/*
 * The library seen from outside, as Kestrin sees it: loads libPeloxComm.so by file name,
 * binds all eleven functions by name and talks to pelox-sim on a pty through them.
 *
 *   peloxcomm_dlopen <path of libPeloxComm.so> <path of pelox-sim>
 *
 * Runs in a temporary config and runtime folder of its own; exit 0 when every check held.
 */
#define _GNU_SOURCE
#include "serial/include/PeloxComm.h"

#include <dlfcn.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/* Handed to posix_spawn, so the simulator inherits the XDG folders that main sets beforehand. */
extern char** environ;

/* Indexes count from 0, so 1 means "COM2". It has to agree with the --port argument in StartSim. */
enum { SIM_PORT_INDEX = 1 };        /* pelox-sim serves "COM2" */
/* Has to agree with the --node argument in StartSim and with the "1" in the event and fault
   commands. */
enum { SIM_NODE = 1 };
enum { SIM_ANSWER_MS = 10000 };     /* how long a line from the simulator may take */
enum { RSP_ACK = 0x01, RSP_DATA = 0x03, CMD_POLL_EVENT = 0x25, CMD_DELETE_EVENT = 0x37 };

/* dlsym returns an untyped pointer, so the compiler cannot compare these types with the library.
   Each one has to match its declaration in PeloxComm.h, or the call passes its arguments wrongly. */
typedef int32_t (*IsPortAvailableFn)(int32_t);
typedef PeloxPort* (*CreatePPortFn)(void);
typedef int32_t (*DeletePPortFn)(PeloxPort*);
typedef int32_t (*ReadWritePCommFn)(PeloxPort*, const uint8_t*, uint8_t*, uint16_t*);
typedef int32_t (*OpenPCommFn)(PeloxPort*, int32_t);
typedef int32_t (*ClosePCommFn)(PeloxPort*);
typedef uint32_t (*GetPCommStatusFn)(PeloxPort*);
typedef int32_t (*ConfigPCommFn)(PeloxPort*, int32_t);
typedef int32_t (*SetCommTypeFn)(PeloxPort*, int32_t);
typedef int32_t (*ConfigPCommParityFn)(PeloxPort*, int32_t, int32_t);
typedef int32_t (*ReadPCommFn)(PeloxPort*, uint8_t*, uint16_t*);

/* Filled once by main, which stops before the first call if an entry is missing. */
static struct {
    IsPortAvailableFn isPortAvailable;
    CreatePPortFn createPPort;
    DeletePPortFn deletePPort;
    ReadWritePCommFn readWritePComm;
    OpenPCommFn openPComm;
    ClosePCommFn closePComm;
    GetPCommStatusFn getPCommStatus;
    ConfigPCommFn configPComm;
    SetCommTypeFn setCommType;
    ConfigPCommParityFn configPCommParity;
    ReadPCommFn readPComm;
} api;

/* Checks count failures and carry on, so one run reports as many as it can. Main turns the total
   into the exit code. */
static int failures = 0;

/* The do/while wrapper makes the macro a single statement, so it can stand in an unbraced if. The
   condition is evaluated once, which matters because many checks contain calls with effects. */
#define CHECK(cond)                                                              \
    do {                                                                         \
        if (!(cond)) {                                                           \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* Counts a missing name instead of stopping, so every absent export is listed before main gives
   up. */
static void* Bind(void* lib, const char* name)
{
    void* f = dlsym(lib, name);
    if (!f) {
        fprintf(stderr, "missing export %s\n", name);
        ++failures;
    }
    return f;
}

/* The simulator as a child with pipes to its standard input and output. */
static pid_t simPid = -1;
/* The parent's ends of the two pipes. -1 means not opened, which StopSim tests before closing. */
static int toSim = -1, fromSim = -1;

/* Returns 1 with the newline removed, or 0 on timeout, end of file, read error or a full buffer;
   the text is terminated either way. Reading byte by byte leaves the following line in the pipe
   for the next call. The wait starts afresh for each byte. With a 512-byte buffer the longest
   accepted line has 510 characters, since the newline needs a pass of the loop too. */
static int SimLine(char* line, size_t size)
{
    size_t n = 0;
    struct pollfd p = {fromSim, POLLIN, 0};
    while (n + 1 < size && poll(&p, 1, SIM_ANSWER_MS) > 0) {
        char c;
        if (read(fromSim, &c, 1) != 1) break;
        if (c == '\n') {
            line[n] = 0;
            return 1;
        }
        line[n++] = c;
    }
    line[n] = 0;
    return 0;
}

static int StartSim(const char* simPath)
{
    /* Index 0 of a pipe is its read end and index 1 its write end, so the child gets in[0] and
       out[1] and the parent keeps in[1] and out[0]. */
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    /* If the child kept in[1], it would hold a write end of its own input and never see end of
       file there. */
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char* argv[] = {(char*)simPath, "--port", "COM2", "--node", "1", NULL};
    const int rc = posix_spawn(&simPid, simPath, &fa, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    /* With out[1] still open here, a simulator that died would give no end of file, and SimLine
       would sit out its whole timeout. */
    close(in[0]);
    close(out[1]);
    /* Stored before the result is tested, so StopSim can close both ends after a failed start as
       well. */
    toSim = in[1];
    fromSim = out[0];
    if (rc != 0) {
        /* After a failed spawn the pid is unspecified. Resetting it keeps StopSim from signalling
           some other process. */
        simPid = -1;
        return 0;
    }
    char line[512];
    /* Skips whatever is printed before "ready". The loop ends when SimLine fails, so a simulator
       that exits early is noticed through end of file. */
    while (SimLine(line, sizeof line))
        if (strcmp(line, "ready") == 0) return 1;
    return 0;
}

/* Sends one command line to the simulator; 1 when it answered "ok..." */
static int SimCommand(const char* command)
{
    char line[512];
    /* Main ignores SIGPIPE, so writing to a dead simulator returns an error here instead of ending
       the test. One answer line is read per command, which keeps commands and answers in step. */
    if (write(toSim, command, strlen(command)) < 0 || write(toSim, "\n", 1) != 1) return 0;
    return SimLine(line, sizeof line) && strncmp(line, "ok", 2) == 0;
}

/* Also called after a failed start, when there may be no child. */
static void StopSim(void)
{
    if (simPid > 0) {
        kill(simPid, SIGTERM);
        int st = 0;
        waitpid(simPid, &st, 0);
        /* The simulator has to handle SIGTERM and exit with 0. If the signal itself killed it,
           WIFEXITED is false and the check fails. */
        CHECK(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    if (toSim >= 0) close(toSim);
    if (fromSim >= 0) close(fromSim);
}

/* Callback for nftw. A non-zero result from remove ends the walk, and directories can be removed
   only once they are empty. */
static int RemoveEntry(const char* path, const struct stat* st, int flag, struct FTW* ftw)
{
    (void)st;
    (void)flag;
    (void)ftw;
    return remove(path);
}

/* One framed exchange of a request body; returns ReadWritePComm's result. */
static int Exchange(PeloxPort* port, const uint8_t* body, uint16_t n, uint8_t* reply, uint16_t* count)
{
    *count = n;
    return api.readWritePComm(port, body, reply, count);
}

/* The steps build on one another: the event is deleted before the fault checks, "silence" takes
   over from "badxor", and "none" has to come before the write-only part, which needs an answer
   again. */
static void Converse(PeloxPort* port)
{
    uint8_t reply[SP_MAX_FRAMED_REPLY];
    uint16_t count = 0;
    const uint8_t poll[] = {SIM_NODE, CMD_POLL_EVENT};
    const uint8_t del[] = {SIM_NODE, CMD_DELETE_EVENT, 'D', 'E', 'L'};

    /* Nothing stored: the controller acknowledges the poll. The reply is the whole frame. */
    CHECK(Exchange(port, poll, sizeof poll, reply, &count) == 1);
    /* The length byte 4 counts what follows it: node, code and two check bytes. With the start
       byte and itself that makes 6. */
    CHECK(count == 6 && reply[0] == 0x7E && reply[1] == 4 && reply[2] == SIM_NODE && reply[3] == RSP_ACK);
    CHECK((api.getPCommStatus(port) & (SP_WRITTEN | SP_FRAME_OK)) == (SP_WRITTEN | SP_FRAME_OK));

    /* An event: polled with its data, then deleted. */
    CHECK(SimCommand("event 1 0A 0B 0C"));
    CHECK(Exchange(port, poll, sizeof poll, reply, &count) == 1);
    /* Three data bytes on top of the 6 of an empty reply. */
    CHECK(count == 9 && reply[3] == RSP_DATA && reply[4] == 0x0A && reply[5] == 0x0B && reply[6] == 0x0C);
    CHECK(Exchange(port, del, sizeof del, reply, &count) == 1);
    CHECK(count == 6 && reply[3] == RSP_ACK);

    /* A bad XOR is handed over with its bits, while the call reports failure. */
    CHECK(SimCommand("fault 1 badxor"));
    CHECK(Exchange(port, poll, sizeof poll, reply, &count) == 0);
    CHECK(count == 6);
    CHECK((api.getPCommStatus(port) & (SP_FRAME_BAD | SP_XOR_ERROR)) == (SP_FRAME_BAD | SP_XOR_ERROR));

    /* Silence. */
    CHECK(SimCommand("fault 1 silence"));
    CHECK(Exchange(port, poll, sizeof poll, reply, &count) == 0);
    CHECK(count == 0);
    /* Compared for equality, unlike the masked checks above, so a stray start or length bit would
       fail it. */
    CHECK(api.getPCommStatus(port) == (SP_WRITTEN | SP_NO_REPLY));
    CHECK(SimCommand("fault 1 none"));

    /* Write only: 0 with SP_WRITTEN; the reply that follows is handed over by ReadPComm, as a
     * monitor polling every 10 ms gets it. */
    count = sizeof poll;
    CHECK(api.readWritePComm(port, poll, NULL, &count) == 0);
    CHECK(count == 0 && (api.getPCommStatus(port) & SP_WRITTEN));
    uint8_t batch[512];
    int got = 0;
    /* Up to 200 tries with 10 ms between them, so roughly 2 s. The first successful read ends the
       loop, so the whole 6-byte frame has to come in one batch. */
    for (int i = 0; i < 200 && !got; ++i) {
        /* The room in the buffer goes in and the number of bytes comes out, so it is set again on
           each pass. */
        count = sizeof batch;
        if (api.readPComm(port, batch, &count) == 1) got = count;
        else usleep(10000);
    }
    CHECK(got == 6 && batch[0] == 0x7E && batch[3] == RSP_ACK);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <libPeloxComm.so> <pelox-sim>\n", argv[0]);
        return 2;
    }
    /* mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
       pointer to a literal. */
    char root[] = "/tmp/peloxcomm-dlopen-XXXXXX";
    if (!mkdtemp(root)) return 1;
    /* sizeof root already includes the terminating zero, and 16 more bytes hold the longer suffix
       "/runtime" with its 8 characters. */
    char config[sizeof root + 16], runtime[sizeof root + 16];
    snprintf(config, sizeof config, "%s/config", root);
    snprintf(runtime, sizeof runtime, "%s/runtime", root);
    mkdir(config, 0700);
    mkdir(runtime, 0700);
    /* Set before dlopen and StartSim, so the library and the simulator work with the same folders. */
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    signal(SIGPIPE, SIG_IGN);

    /* RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails at
       once and not in the middle of the conversation. */
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    api.isPortAvailable = (IsPortAvailableFn)Bind(lib, "IsPortAvailable");
    api.createPPort = (CreatePPortFn)Bind(lib, "CreatePPort");
    api.deletePPort = (DeletePPortFn)Bind(lib, "DeletePPort");
    api.readWritePComm = (ReadWritePCommFn)Bind(lib, "ReadWritePComm");
    api.openPComm = (OpenPCommFn)Bind(lib, "OpenPComm");
    api.closePComm = (ClosePCommFn)Bind(lib, "ClosePComm");
    api.getPCommStatus = (GetPCommStatusFn)Bind(lib, "GetPCommStatus");
    api.configPComm = (ConfigPCommFn)Bind(lib, "ConfigPComm");
    api.setCommType = (SetCommTypeFn)Bind(lib, "SetCommType");
    api.configPCommParity = (ConfigPCommParityFn)Bind(lib, "ConfigPCommParity");
    api.readPComm = (ReadPCommFn)Bind(lib, "ReadPComm");
    /* Stops before any call could go through a null pointer. */
    if (failures) return 1;

    if (!StartSim(argv[2])) {
        fprintf(stderr, "pelox-sim did not get ready\n");
        StopSim();
        return 1;
    }

    CHECK(api.isPortAvailable(SIM_PORT_INDEX) == 1);
    PeloxPort* port = api.createPPort();
    CHECK(port != NULL);
    if (port) {
        CHECK(api.openPComm(port, SIM_PORT_INDEX) == 1);
        /* Availability is checked three times: free before the opening, taken while this process
           itself holds the port, and free again after the close. */
        CHECK(api.isPortAvailable(SIM_PORT_INDEX) == 0);
        CHECK(api.configPComm(port, 19200) == 1);
        CHECK(api.configPCommParity(port, 9600, 0) == 1);
        CHECK(api.setCommType(port, SP_TYPE_FRAMED) == 1);
        Converse(port);

        CHECK(api.closePComm(port) == 1);
        /* Closing a port that is already closed also counts as success. */
        CHECK(api.closePComm(port) == 1);
        CHECK(api.isPortAvailable(SIM_PORT_INDEX) == 1);
        CHECK(api.deletePPort(port) == 1);
    }
    CHECK(api.deletePPort(NULL) == 0);

    /* Adds its own check to `failures`, so it has to run before the total is judged. */
    StopSim();
    dlclose(lib);
    /* FTW_DEPTH visits the contents before their folder, so each folder is empty when RemoveEntry
       reaches it. FTW_PHYS does not follow symbolic links: the link is removed and its target is
       left alone. */
    nftw(root, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("PeloxComm: all eleven exports bound and the conversation held\n");
    return 0;
}
