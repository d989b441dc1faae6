// tools_bench: the longest stall of the user-interface thread while the timed-output dialog reads
// its seven days from a silent reader through the real engine on a pty (the simulator's line with
// no node on it: every request takes the engine's three attempts). A 5 ms timer on the
// user-interface thread notes the longest gap between its ticks from the dialog's showing to the
// end of the reading. Offscreen; run by hand, not a test.
//
//   tools_bench

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "server/tools/Edit624AlarmDialog.h"
#include "tests/support/RecordingDialogHost.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/SioRequestLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::TestEnv env;
    SimLine sim;   // nothing answers
    sim.Start();
    const auto started = StartSioOnLine(env, sim.SlavePath(), 1);
    if (!started) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    CMcuSio& sio = *started;

    SioLink link(sio);
    RecordingDialogHost host;
    AppStrings strings;
    qint64 longest = 0, ticks = 0;
    QElapsedTimer total, gap;
    {
        CEdit624Alarm alarm(link, host, *sio.Share());
        alarm.SetNode(5);
        Edit624AlarmDialog dlg(alarm, strings);
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.restart());
            ++ticks;
            if (!dlg.Busy()) QCoreApplication::exit(0);
        });
        total.start();
        gap.start();
        tick.start();
        dlg.show();   // starts the reading
        QApplication::exec();
    }
    std::printf("seven days from a silent reader: %.1f s, %zu messages 10007, %lld ticks, longest stall %lld ms\n",
                static_cast<double>(total.elapsed()) / 1000.0, host.messages.size(), ticks, longest);
    sio.Stop();
    sio.CloseLink();
    sim.Stop();
    return 0;
}
