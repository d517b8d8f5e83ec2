// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hostoptions.h"

#include "settingsstore.h"

#include <QList>
#include <QPair>

#include <limits>
#include <optional>

namespace {

// The option's value as a whole number from `least` to `most`, or nothing after adding a line
// to `errors` that says why.
std::optional<int> number(const QCommandLineParser &parser, const QString &name,
                          QStringList &errors, int least,
                          int most = std::numeric_limits<int>::max())
{
    // toInt() clears `ok` for empty text, for trailing characters as in "40px" and for numbers too
    // large for an int, so all of these end in the error below.
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (ok && value >= least && value <= most)
        return value;
    // The largest int stands for "no upper limit" and is left out of the message. A height of 8
    // reads "from 16 to 512", a negative quit-after "of at least 0".
    const QString range = most == std::numeric_limits<int>::max()
            ? QStringLiteral("of at least %1").arg(least)
            : QStringLiteral("from %1 to %2").arg(least).arg(most);
    // One arg() call fills all three places at once, so a "%1" in what the user typed is printed
    // as it is and not replaced.
    errors << QStringLiteral("selvar-dock: --%1 takes a whole number %2, not \"%3\"")
                      .arg(name, range, parser.value(name));
    return std::nullopt;
}

// The dock position an edge's name stands for, or nothing after adding a line to `errors`
// that says why.
std::optional<Dock::Position> edge(const QString &name, QStringList &errors)
{
    // Names are compared exactly, capitals included: "Top" is refused.
    const QList<QPair<QString, Dock::Position>> edges = {{QStringLiteral("top"), Dock::Top},
                                                         {QStringLiteral("right"), Dock::Right},
                                                         {QStringLiteral("bottom"), Dock::Bottom},
                                                         {QStringLiteral("left"), Dock::Left}};
    for (const auto &known : edges) {
        if (known.first == name)
            return known.second;
    }
    errors << QStringLiteral("selvar-dock: --position takes top, bottom, left or right, not "
                             "\"%1\"")
                      .arg(name);
    return std::nullopt;
}

} // namespace

// Only registers the options; no value is read before parse(). The defaults given here pass
// through the same checks as typed values, so a new default must lie within the ranges parse()
// accepts.
HostOptions::HostOptions(const QString &defaultPlugin)
{
    parser.setApplicationDescription(
            QStringLiteral("Loads a Deepin dock plugin and shows its items in a panel, as the "
                           "dock would.\nRight-click the panel to change the display mode, "
                           "switch the plugin off and on, or quit."));
    // Registers the name "help" that helpAsked() looks up.
    parser.addHelpOption();
    // An entry without a value name (print, loader) is a switch, read with isSet(). One with a
    // value name but no default (screenshot, quit-after) gives an empty string when it is not on
    // the command line.
    parser.addOptions({
            {QStringLiteral("plugin"), QStringLiteral("The plugin library to load."),
             QStringLiteral("PATH"), defaultPlugin},
            {QStringLiteral("display-mode"),
             QStringLiteral("The dock's display mode: 0 compact, 1 full."), QStringLiteral("N"),
             QStringLiteral("1")},
            {QStringLiteral("height"),
             QStringLiteral("The panel's height in pixels (its width on the left or right)."),
             QStringLiteral("PX"), QStringLiteral("40")},
            {QStringLiteral("position"),
             QStringLiteral("The screen edge the panel sits on: top, bottom, left or right."),
             QStringLiteral("EDGE"), QStringLiteral("bottom")},
            {QStringLiteral("settings"), QStringLiteral("The plugins' settings file."),
             QStringLiteral("FILE"), SettingsStore::defaultFileName()},
            {QStringLiteral("print"),
             QStringLiteral("Print a line each time a rate or the temperature changes, and "
                            "which interfaces the rates count and why.")},
            {QStringLiteral("screenshot"),
             QStringLiteral("Save a PNG of the panel after the first rate tick."),
             QStringLiteral("FILE")},
            {QStringLiteral("quit-after"), QStringLiteral("Quit after this many milliseconds."),
             QStringLiteral("MS")},
            {QStringLiteral("dock"),
             QStringLiteral("The dock generation to imitate: 5 (the 5.x docks) or 6.0 (the 6.0 "
                            "dock, with the item put on it from the quick panel: sized from its "
                            "size hint, 16 px high on the left or right, in a 24 px row in "
                            "display mode 0, fixed at that size only when shown)."),
             QStringLiteral("GENERATION"), QStringLiteral("5")},
            {QStringLiteral("loader"),
             QStringLiteral("Host the plugin as the newest dock's plugin loader does: an item "
                            "only with the pluginFlags property, no display mode (--display-mode "
                            "is ignored), no settings kept, the item's size fixed once at its "
                            "first size hint, the position told only after that, the dock's "
                            "size only to a plugin with the newer interface, tips 200 ms after "
                            "the pointer enters.")},
    });
}

// The option fields are assigned only after every check has passed: on false they keep their
// earlier values and `error` holds the reason. True can also mean that help was asked for, with
// the fields equally untouched, so the caller has to look at helpAsked() before using them.
bool HostOptions::parse(const QStringList &arguments)
{
    error.clear();
    // Unlike process(), parse() neither prints nor exits on an unknown option or a missing value;
    // it returns false and leaves the reporting to the caller.
    if (!parser.parse(arguments)) {
        // The first line of the help text is the usage line, added below the parser's message.
        error = QStringLiteral("selvar-dock: ") + parser.errorText() + QLatin1Char('\n')
                + parser.helpText().section(QLatin1Char('\n'), 0, 0);
        return false;
    }
    // Comes before the value checks, so "--help --height 8" succeeds.
    if (helpAsked())
        return true;

    // Gathers the complaints of number() and edge(), so that one run names each bad value among
    // them: "--height 8 --position up" gives two lines.
    QStringList errors;
    const std::optional<int> mode = number(parser, QStringLiteral("display-mode"), errors, 0);
    // Beyond that the panel's pixmaps take gigabytes and painting fails.
    const std::optional<int> panelHeight
            = number(parser, QStringLiteral("height"), errors, 16, 512);
    // Starts at 0, not empty, because it is dereferenced below even when the option is absent.
    std::optional<int> quit = 0;
    if (parser.isSet(QStringLiteral("quit-after")))
        quit = number(parser, QStringLiteral("quit-after"), errors, 0);
    const std::optional<Dock::Position> edgeGiven
            = edge(parser.value(QStringLiteral("position")), errors);
    // Both helpers return nothing only after adding an error, so past this point all four
    // optionals hold a value and can be dereferenced.
    if (!errors.isEmpty()) {
        error = errors.join(QLatin1Char('\n'));
        return false;
    }
    // Compared as text, not as a number: "6" and "5.0" are refused.
    const QString generation = parser.value(QStringLiteral("dock"));
    if (generation != QLatin1String("5") && generation != QLatin1String("6.0")) {
        error = QStringLiteral("selvar-dock: --dock takes 5 or 6.0, not \"%1\"").arg(generation);
        return false;
    }
    const bool loader = parser.isSet(QStringLiteral("loader"));
    // The option has a default, so its value cannot tell whether the user gave it; isSet() can.
    // "--dock 5 --loader" is refused, "--loader" alone is not.
    if (parser.isSet(QStringLiteral("dock")) && loader) {
        error = QStringLiteral("selvar-dock: --dock and --loader each name a host: give one of "
                               "them");
        return false;
    }

    plugin = parser.value(QStringLiteral("plugin"));
    displayMode = *mode;
    height = *panelHeight;
    position = *edgeGiven;
    settings = parser.value(QStringLiteral("settings"));
    print = parser.isSet(QStringLiteral("print"));
    screenshot = parser.value(QStringLiteral("screenshot"));
    quitAfter = *quit;
    // The loader is tested first, because `generation` still holds the default "5" when only
    // --loader is given.
    host = loader ? Host::Loader : generation == QLatin1String("6.0") ? Host::Dock60 : Host::Dock5;
    return true;
}

bool HostOptions::helpAsked() const
{
    // Meaningful only after parse(), since the parser knows no options as set before that.
    return parser.isSet(QStringLiteral("help"));
}
