/*
 * Turns the simulator's command line into a SimOptions, or into one error text for the first thing
 * that is wrong. ParseSimOptions works in two passes: it first sorts the raw values by option
 * name, then checks them group by group, so the order of arguments on the command line does not
 * matter. The groups do have a fixed order, because sub-nodes, events and HL units are looked up
 * among the nodes accepted before them. The small parsers share ParseInt for their numbers and
 * report failure by returning false, and the caller words most of the messages. Everything is
 * gathered in a local object, so the caller's options change only on success or for help.
 */
#include "sim/SimOptions.h"

#include "sim/SimFpReader.h"


#include <algorithm>
#include <charconv>

namespace {

// 255 is left out because it is the broadcast number on the line, so no node may own it.
constexpr int MAX_NODE = 254;
constexpr int MAX_COM = 255;

// A decimal number lo..hi, digits only.
bool ParseInt(std::string_view s, int lo, int hi, int& out)
{
    // The limit of six characters keeps the value far inside an int, so from_chars cannot overflow
    // and its result needs no check. Signs, blanks and an empty text are refused; leading zeros
    // pass, so "007" is 7.
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    if (v < lo || v > hi) return false;
    // Written only on success: a caller's default survives a refused text.
    out = v;
    return true;
}

// "X", "X:type=T" or "X:type=T:fw=V" (V only for a fingerprint reader's type).
bool SplitType(std::string_view s, std::string_view& head, int& type, int& firmware)
{
    // The defaults are set first because both suffixes are optional and the function may return
    // before reaching them.
    type = 0;
    firmware = SIM_FP_FIRMWARE;
    const auto colon = s.find(':');
    head = s.substr(0, colon);
    if (colon == std::string_view::npos) return true;
    std::string_view tail = s.substr(colon + 1);
    constexpr std::string_view key = "type=";
    constexpr std::string_view fwKey = ":fw=";
    // The key includes its colon, so it is found only behind a type. For "3:type=5:fw=70" the head
    // is "3", the type text "type=5" and the firmware text "70"; "3:fw=70" has no ":fw=" in its
    // tail and fails the "type=" test below.
    const auto fw = tail.find(fwKey);
    const std::string_view typeText = tail.substr(0, fw);
    // The prefix test must come first: once it has passed, the text is at least as long as the
    // key, so the second substr cannot run past the end and throw.
    if (typeText.substr(0, key.size()) != key ||
        !ParseInt(typeText.substr(key.size()), 0, SIM_MAX_CONTROLLER_TYPE, type))
        return false;
    if (fw == std::string_view::npos) return true;
    return SimIsFpReaderType(type) && ParseInt(tail.substr(fw + fwKey.size()), 0, 255, firmware);
}

std::string Quote(std::string_view s)
{
    return "'" + std::string(s) + "'";
}

// Tells whether an address names an entry of --node (forms other than 0) or of --sub (form 0). In
// form 0 a plain N is a network controller and gives false, and RCU modules and network readers
// are not looked at. Valid only once the node and sub lists are filled.
bool HasDoor(const SimOptions& o, const SimAddress& a)
{
    if (o.form != 0)
        return a.sub < 0 && std::any_of(o.nodes.begin(), o.nodes.end(), [&](const SimNodeOption& n) { return n.number == a.node; });
    return a.sub >= 0 && std::any_of(o.subs.begin(), o.subs.end(), [&](const SimSubOption& s) {
               return s.net == a.node && s.number == a.sub;
           });
}

// "A:U[=S],..." onto o.hl; A must name a door controller of `o`.
bool ParseHlUnits(const std::string& a, SimOptions& o, std::string& error)
{
    const std::string_view text(a);
    const auto colon = text.find(':');
    SimAddress at;
    // Built before parsing because a bad address and a bad item both report it.
    const std::string expected = "--hl " + Quote(a) + ": expected A:U[=S],... (U 1..16, S 0..255)";
    if (colon == std::string_view::npos || !ParseSimAddress(text.substr(0, colon), at)) {
        error = expected;
        return false;
    }
    if (!HasDoor(o, at)) {
        error = "--hl " + Quote(a) + ": no door controller there" +
                (o.form == 0 ? " (form 0: N/S of a --sub)" : " (form 1: N of a --node)");
        return false;
    }
    std::string_view rest = text.substr(colon + 1);
    // One turn for each item between commas. "3:1,2=128" stores unit 1 with state 0 and unit 2
    // with state 128, both at node 3. An empty item, as after a trailing comma, fails in ParseInt.
    for (;;) {
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const auto eq = item.find('=');
        SimHlOption unit{at, 0, 0};
        if (!ParseInt(item.substr(0, eq), 1, 16, unit.unit) ||
            (eq != std::string_view::npos && !ParseInt(item.substr(eq + 1), 0, 255, unit.state))) {
            error = expected;
            return false;
        }
        // Units before a bad item have already been added when the function fails; the caller then
        // drops the whole object, so they go no further.
        o.hl.push_back(unit);
        if (comma == std::string_view::npos) return true;
        rest = rest.substr(comma + 1);
    }
}

} // namespace

// Parses "N" or "N/S". Without a slash `sub` stays -1, which is how callers tell a node on the
// line from a sub-node; S starts at 1, so "3/0" is refused. A second slash lands in the text of S
// and fails as a non-digit. `out` is left alone on failure.
bool ParseSimAddress(std::string_view text, SimAddress& out)
{
    const auto slash = text.find('/');
    int node = 0, sub = -1;
    if (!ParseInt(text.substr(0, slash), 0, MAX_NODE, node)) return false;
    if (slash != std::string_view::npos && !ParseInt(text.substr(slash + 1), 1, MAX_NODE, sub)) return false;
    out.node = static_cast<std::uint8_t>(node);
    out.sub = sub;
    return true;
}

// The ranges and defaults in this text are typed by hand, so a change to a limit such as MAX_NODE
// or SIM_FP_FIRMWARE has to be repeated here.
std::string SimUsage()
{
    return "usage: pelox-sim --port COMn [--form 0|1|2|3] --node N[:type=T[:fw=V]] ... [--sub N/S[:type=T[:fw=V]]] ...\n"
           "                 [--rcu N/S[:type=T]] ... [--nfrdr N/S | --nfrdr S] ...\n"
           "                 [--events A:K] ... [--hl A:U[=S],...] ... [--panel COMn]\n"
           "  --port COMn        link DevicesDir()/COMn to the simulated line (n 1..255)\n"
           "  --form 1           door controllers addressed directly (default)\n"
           "  --form 0           --node makes network controllers, --sub puts door controllers behind them\n"
           "  --form 2|3         as form 1, with --nfrdr S network readers on the line\n"
           "  --node N[:type=T]  node 0..254, controller type 0..17 (default 0)\n"
           "                     types 5, 8, 15, 17: fingerprint readers, :fw=V firmware 0..255 (default 117)\n"
           "  --sub N/S[:type=T] form 0: door controller or reader S (1..254) behind network controller N\n"
           "  --rcu N/S[:type=T] form 0: RCU module S (1..254) of type 0, 1, 2 or 5 (IO8) behind N\n"
           "  --nfrdr N/S        form 0: network reader S (1..254) behind network controller N\n"
           "  --nfrdr S          forms 2, 3: network reader S (0..254) on the line\n"
           "  --events A:K       queue K (1..10000) events on door controller A (N, or N/S in form 0)\n"
           "  --hl A:U[=S],...   537HL units U (1..16) on door controller A, on line or in state S (0..255)\n"
           "  --panel COMn       an alarm panel on a pty of its own linked as COMn: a record every 5 s\n"
           "stdin, one command a line, each answered by a line \"ok ...\" or \"error: ...\":\n"
           "  event A [hex bytes]          queue an event (no bytes: a realistic one at the PC time)\n"
           "  fault N KIND [times] [gap] [cmd=C] [from=P]\n"
           "      KIND none|silence|badxor|badsum|extra|slow|wrongcode|error|ackdata|short|silentfrom;\n"
           "      gap in ms; cmd=C: only replies to CTL C (decimal); from=P: silentfrom's first I/O point\n"
           "  pending A                    the events still stored in A\n";
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error)
{
    SimOptions o;
    std::vector<std::string> nodeArgs, subArgs, eventArgs, rcuArgs, hlArgs, nfrdrArgs;
    std::string form;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        const auto eq = name.find('=');
        // Only the first '=' splits, so "--hl=3:1=128" gives the name "--hl" and the value
        // "3:1=128".
        const bool inlineValue = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Help ends parsing at once, before the required options are checked, so it works without
        // --port. An unknown argument in front of it is still reported first.
        if (name == "--help" || name == "-h") {
            o.help = true;
            out = o;
            return true;
        }
        // A new option must be added both here and to the chain below, whose last branch takes
        // whatever is left as --events.
        if (name != "--port" && name != "--form" && name != "--node" && name != "--sub" && name != "--events" &&
            name != "--rcu" && name != "--hl" && name != "--nfrdr" && name != "--panel") {
            error = "unknown argument " + Quote(args[i]);
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, and the increment keeps the loop
            // from reading it as an option name.
            value = args[++i];
        }
        // For --port, --panel and --form the last value given wins; the other options collect
        // every value.
        if (name == "--port") o.port = value;
        else if (name == "--panel") o.panel = value;
        else if (name == "--form") form = value;
        else if (name == "--node") nodeArgs.push_back(value);
        else if (name == "--sub") subArgs.push_back(value);
        else if (name == "--rcu") rcuArgs.push_back(value);
        else if (name == "--hl") hlArgs.push_back(value);
        else if (name == "--nfrdr") nfrdrArgs.push_back(value);
        else eventArgs.push_back(value);
    }

    int com = 0;
    if (o.port.empty()) {
        error = "--port is required";
        return false;
    }
    // Accepts "COM" in capitals and 1 to 255 without a leading zero. ParseInt alone would let
    // "COM03" pass; with one spelling for each port, comparing the panel's name with the line's as
    // text is enough. ParseInt has to run before name[3] is looked at, as it proves that a digit
    // is there.
    const auto comName = [&](const std::string& name) {
        return name.rfind("COM", 0) == 0 && ParseInt(std::string_view(name).substr(3), 1, MAX_COM, com) && name[3] != '0';
    };
    if (!comName(o.port)) {
        error = "--port " + Quote(o.port) + ": expected COM1 .. COM255";
        return false;
    }
    if (!o.panel.empty() && (!comName(o.panel) || o.panel == o.port)) {
        error = "--panel " + Quote(o.panel) + ": expected COM1 .. COM255, not the line's port";
        return false;
    }
    // Settled before the lists, since the form decides which of them are allowed and how their
    // addresses are read.
    if (!form.empty() && !ParseInt(form, 0, 3, o.form)) {
        error = "--form " + Quote(form) + ": the simulator serves forms 0 to 3";
        return false;
    }

    for (const auto& a : nodeArgs) {
        std::string_view head;
        int type = 0, number = 0, firmware = 0;
        if (!SplitType(a, head, type, firmware) || !ParseInt(head, 0, MAX_NODE, number)) {
            error = "--node " + Quote(a) + ": expected N (0..254), N:type=T (T 0..17) or N:type=T:fw=V (readers)";
            return false;
        }
        // Numbers must be unique because the line hands a request to the first node with its
        // number, so a second one would never be asked.
        if (std::any_of(o.nodes.begin(), o.nodes.end(), [&](const SimNodeOption& n) { return n.number == number; })) {
            error = "--node " + std::to_string(number) + " given twice";
            return false;
        }
        o.nodes.push_back({static_cast<std::uint8_t>(number), type, firmware});
    }
    // Forms 2 and 3 can run with network readers alone; forms 0 and 1 need a node.
    if (o.nodes.empty() && (o.form < 2 || nfrdrArgs.empty())) {
        error = o.form < 2 ? "at least one --node is required" : "at least one --node or --nfrdr is required";
        return false;
    }

    for (const auto& a : subArgs) {
        std::string_view head;
        int type = 0, firmware = 0;
        SimAddress at;
        // Tested inside the loop so that it is an error only when a --sub was given.
        if (o.form != 0) {
            error = "--sub needs --form 0";
            return false;
        }
        // ParseSimAddress also accepts a plain N, so the missing S has to be refused here.
        if (!SplitType(a, head, type, firmware) || !ParseSimAddress(head, at) || at.sub < 0) {
            error = "--sub " + Quote(a) + ": expected N/S, N/S:type=T (S 1..254, T 0..17) or N/S:type=T:fw=V";
            return false;
        }
        if (std::none_of(o.nodes.begin(), o.nodes.end(), [&](const SimNodeOption& n) { return n.number == at.node; })) {
            error = "--sub " + Quote(a) + ": no --node " + std::to_string(at.node);
            return false;
        }
        const SimSubOption sub{at.node, static_cast<std::uint8_t>(at.sub), type, firmware};
        // The pair has to be unique, not S alone: 1/5 and 2/5 sit behind different network
        // controllers and may both exist.
        if (std::any_of(o.subs.begin(), o.subs.end(), [&](const SimSubOption& s) { return s.net == sub.net && s.number == sub.number; })) {
            error = "--sub " + Quote(a) + " given twice";
            return false;
        }
        o.subs.push_back(sub);
    }

    for (const auto& a : rcuArgs) {
        std::string_view head;
        int type = 0, firmware = 0;
        SimAddress at;
        if (o.form != 0) {
            error = "--rcu needs --form 0";
            return false;
        }
        // The type numbers have their own meaning here: 5 is an IO8 module, while under --sub it
        // is a fingerprint reader. That is why these go to a list of their own.
        if (!SplitType(a, head, type, firmware) || !ParseSimAddress(head, at) || at.sub < 0 ||
            (type != 0 && type != 1 && type != 2 && type != 5)) {
            error = "--rcu " + Quote(a) + ": expected N/S or N/S:type=T (S 1..254, T 0, 1, 2 or 5)";
            return false;
        }
        if (std::none_of(o.nodes.begin(), o.nodes.end(), [&](const SimNodeOption& n) { return n.number == at.node; })) {
            error = "--rcu " + Quote(a) + ": no --node " + std::to_string(at.node);
            return false;
        }
        const SimSubOption rcu{at.node, static_cast<std::uint8_t>(at.sub), type, firmware};
        // Modules and --sub nodes behind one controller share its numbers, so both lists are
        // searched. A clash with a network reader is found later, in the --nfrdr loop.
        auto same = [&](const SimSubOption& s) { return s.net == rcu.net && s.number == rcu.number; };
        if (std::any_of(o.subs.begin(), o.subs.end(), same) || std::any_of(o.rcus.begin(), o.rcus.end(), same)) {
            error = "--rcu " + Quote(a) + ": that sub-node is given twice";
            return false;
        }
        o.rcus.push_back(rcu);
    }

    for (const auto& a : nfrdrArgs) {
        SimAddress at;
        if (o.form == 1) {
            error = "--nfrdr needs --form 0, 2 or 3";
            return false;
        }
        // The two conditions must agree: in form 0 "1/4" passes and "4" fails, in forms 2 and 3 it
        // is the other way round.
        if (!ParseSimAddress(a, at) || (o.form == 0) != (at.sub >= 0)) {
            error = "--nfrdr " + Quote(a) + (o.form == 0 ? ": form 0 expects N/S (S 1..254)" : ": expected S (0..254)");
            return false;
        }
        if (o.form == 0) {
            if (std::none_of(o.nodes.begin(), o.nodes.end(), [&](const SimNodeOption& n) { return n.number == at.node; })) {
                error = "--nfrdr " + Quote(a) + ": no --node " + std::to_string(at.node);
                return false;
            }
            auto same = [&](const SimSubOption& s) { return s.net == at.node && s.number == at.sub; };
            if (std::any_of(o.subs.begin(), o.subs.end(), same) || std::any_of(o.rcus.begin(), o.rcus.end(), same) ||
                std::count(o.nfrdrs.begin(), o.nfrdrs.end(), at) > 0) {
                error = "--nfrdr " + Quote(a) + ": that sub-node is given twice";
                return false;
            }
        } else if (std::any_of(o.nodes.begin(), o.nodes.end(), [&](const SimNodeOption& n) { return n.number == at.node; }) ||
                   std::count(o.nfrdrs.begin(), o.nfrdrs.end(), at) > 0) {
            error = "--nfrdr " + Quote(a) + ": node " + std::to_string(at.node) + " given twice";
            return false;
        }
        o.nfrdrs.push_back(at);
    }

    for (const auto& a : eventArgs) {
        const auto colon = a.rfind(':');
        SimEventsOption e;
        if (colon == std::string::npos || !ParseSimAddress(std::string_view(a).substr(0, colon), e.at) ||
            !ParseInt(std::string_view(a).substr(colon + 1), 1, SIM_MAX_QUEUED_EVENTS, e.count)) {
            error = "--events " + Quote(a) + ": expected A:K (K 1..10000)";
            return false;
        }
        // Needs the finished node and sub lists, so this loop must stay after theirs. The same
        // address may be given more than once; each entry is kept.
        if (!HasDoor(o, e.at)) {
            error = "--events " + Quote(a) + ": no door controller there" +
                    (o.form == 0 ? " (form 0: N/S of a --sub)" : " (N of a --node)");
            return false;
        }
        o.events.push_back(e);
    }
    for (const auto& a : hlArgs) {
        if (!ParseHlUnits(a, o, error)) return false;
    }
    // The only place where a checked set of options reaches the caller; every error return above
    // leaves `out` as it was.
    out = std::move(o);
    return true;
}
