/*
 * A client program of 537Server written against PeloxClient.h alone, as an outside program
 * would be: it finds the runtime folder, maps the shared block, creates its own event, marks
 * itself present, sends one request through its mailbox, waits for the answer and prints it.
 *
 *   client_probe <client 1..19> <request hex bytes: DID CTL data...>
 *
 * Prints the answer (LEN, DID, reply code, data) as hex on stdout. Exit status: 0 answered
 * with a reply, 1 answered with length 0, 2 usage or set-up failure, 3 no answer in time.
 */
#define _GNU_SOURCE
#include "server/engine/include/PeloxClient.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

enum { ANSWER_WAIT_MS = 20000 };

static char g_dir[PATH_MAX];

static int runtime_dir(void)
{
    const char* xdg = getenv("XDG_RUNTIME_DIR");
    int n;
    if (xdg && xdg[0] == '/') n = snprintf(g_dir, sizeof g_dir, "%s/%s", xdg, PELOX_RUNTIME_SUBDIR);
    else n = snprintf(g_dir, sizeof g_dir, PELOX_RUNTIME_FALLBACK_FMT, (unsigned)geteuid());
    return n > 0 && (size_t)n < sizeof g_dir ? 0 : -1;
}

static int object_path(char* out, size_t size, const char* name, const char* suffix)
{
    const int n = snprintf(out, size, "%s/%s%s", g_dir, name, suffix);
    return n > 0 && (size_t)n < size ? 0 : -1;
}

static int lock_byte(int fd, off_t byte, short type)
{
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl);
}

static int others_hold(int fd, off_t byte)
{
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

/* A handle to an object: its lock file with the presence lock. -1 on failure. */
static int open_handle(const char* name, int create)
{
    char path[PATH_MAX];
    if (object_path(path, sizeof path, name, "") != 0) return -1;
    const int fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    if (lock_byte(fd, PELOX_LOCK_PRESENCE, F_RDLCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

static int unix_address(struct sockaddr_un* addr, const char* name)
{
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    return object_path(addr->sun_path, sizeof addr->sun_path, name, PELOX_SOCK_SUFFIX);
}

static uint8_t* map_block(void)
{
    char record[PATH_MAX], file[PATH_MAX];
    const int lock = open_handle(PELOX_SHARE_NAME, 0);
    if (lock < 0 || !others_hold(lock, PELOX_LOCK_PRESENCE)) return NULL;   /* no server */
    if (object_path(record, sizeof record, PELOX_SHARE_NAME, PELOX_MAP_SUFFIX) != 0) return NULL;
    const int rfd = open(record, O_RDONLY | O_CLOEXEC);
    if (rfd < 0) return NULL;
    const ssize_t n = read(rfd, file, sizeof file - 1);
    close(rfd);
    if (n <= 0) return NULL;
    file[n] = '\0';
    const int fd = open(file, O_RDWR | O_CLOEXEC);
    if (fd < 0) return NULL;
    void* p = mmap(NULL, PELOX_SHARE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? NULL : (uint8_t*)p;   /* the presence handle stays open */
}

/* Creates this client's event: creator lock, then the bound socket. -1 on failure. */
static int create_own_event(const char* name)
{
    struct sockaddr_un addr;
    const int lock = open_handle(name, 1);
    if (lock < 0 || lock_byte(lock, PELOX_LOCK_CREATOR, F_WRLCK) != 0) return -1;
    if (unix_address(&addr, name) != 0) return -1;
    unlink(addr.sun_path);   /* left by an earlier waiting side that died */
    const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0 || bind(sock, (const struct sockaddr*)&addr, sizeof addr) != 0) return -1;
    chmod(addr.sun_path, 0600);
    return sock;
}

static int set_event(const char* name)
{
    struct sockaddr_un addr;
    const int lock = open_handle(name, 0);
    if (lock < 0 || !others_hold(lock, PELOX_LOCK_CREATOR)) return -1;   /* nobody waits on it */
    if (unix_address(&addr, name) != 0) return -1;
    const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return -1;
    const char one = 1;
    const int ok = sendto(sock, &one, 1, MSG_NOSIGNAL, (const struct sockaddr*)&addr, sizeof addr) == 1;
    close(sock);
    close(lock);
    return ok ? 0 : -1;
}

static long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    const int client = atoi(argv[1]);
    if (client < 1 || client >= PELOX_USERS) return 2;
    const int n = argc - 2;
    if (n < PELOX_REQUEST_MIN || n > PELOX_REQUEST_MAX) return 2;
    if (runtime_dir() != 0) return 2;

    uint8_t* block = map_block();
    if (!block) return 2;
    char name[32];
    snprintf(name, sizeof name, PELOX_USER_EVENT_FMT, client);
    const int own = create_own_event(name);
    if (own < 0) return 2;

    uint8_t* present = PELOX_AT(block, uint8_t, PELOX_OFF_USER_PRESENT + client);
    PeloxMailbox* box = PELOX_AT(block, PeloxMailbox, PELOX_OFF_MAILBOX + client * PELOX_MAILBOX_SIZE);
    __atomic_store_n(present, 1, __ATOMIC_RELEASE);

    /* Length and data first, the state last. */
    box->length = (uint8_t)n;
    for (int i = 0; i < n; ++i) box->data[i] = (uint8_t)strtoul(argv[2 + i], NULL, 16);
    __atomic_store_n(&box->state, PELOX_MAILBOX_REQUEST, __ATOMIC_RELEASE);
    if (set_event(PELOX_THREAD_EVENT_NAME) != 0) return 2;

    const long long deadline = now_ms() + ANSWER_WAIT_MS;
    while (__atomic_load_n(&box->state, __ATOMIC_ACQUIRE) != PELOX_MAILBOX_DONE) {
        const long long left = deadline - now_ms();
        if (left <= 0) return 3;
        struct pollfd p = {own, POLLIN, 0};
        if (poll(&p, 1, (int)left) > 0) {
            char sink[16];
            while (recv(own, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
        }
    }

    const uint8_t len = box->length;
    printf("%02X", len);
    for (int i = 0; len >= 2 && i < len - 2; ++i) printf(" %02X", box->data[i]);
    printf("\n");
    fflush(stdout);

    __atomic_store_n(&box->state, PELOX_MAILBOX_IDLE, __ATOMIC_RELEASE);
    __atomic_store_n(present, 0, __ATOMIC_RELEASE);
    return len != 0 ? 0 : 1;
}
