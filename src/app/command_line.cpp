/*
 * Turns the program's arguments into a CommandLine and, for an outcome other than Play, into
 * printed text and an exit status. commandLineArguments decodes argv, parseCommandLine judges the
 * list without needing an application object, and finishWithoutPlaying prints the text it is
 * handed. Parsing prints nothing and ends nothing itself: a mistake comes back as a Misuse value
 * built by misuse(). The checks run in a fixed order (syntax, stray arguments, help, version,
 * narration, seed), and the first one that ends the parse decides the result.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>
#include <string>

#include "common/decimal.h"

namespace quindaro {

namespace {

constexpr const char* kProgram = "quindaro";

// The options QGuiApplication, QApplication and the X11 platform take from the command line
// of every Qt program. The application removes them from the arguments it is given, after
// this parser has read them; accepting them here keeps them working.
constexpr const char* kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "display",
    "name",
    "visual",
    "style",
    "stylesheet",
    "qmljsdebugger",
};
constexpr const char* kQtFlags[] = {"reverse", "testability", "nograb", "dograb", "widgetcount"};

CommandLine misuse(QString reason) {
  // Qt's own messages end with a full stop; the pointer to the help follows in brackets.
  if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  // Both texts go into one arg() call, which fills the places in a single pass: a "%1" typed by
  // the user and quoted in the reason stays as typed.
  return {CommandLine::Outcome::Misuse, std::nullopt,
          QStringLiteral("%1: %2 (see %1 --help)\n").arg(QLatin1String(kProgram), reason),
          std::nullopt};
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // -platform xcb as Qt spells its options; one-letter options (-h, -v) are unaffected.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QStringLiteral("Shows the centre display of a Japanese digital-reel pachinko machine themed\n"
                     "on protecting the environment. One click on Start and the machine plays by\n"
                     "itself until the window is closed."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the program's version and exit."));
  const QCommandLineOption seed(
      QStringLiteral("seed"),
      QStringLiteral("Draw from a seeded stream instead of a fresh one, so that the same N plays "
                     "the same games every time: those of session 0 of quindaro-sim --seed N. N "
                     "is %1.")
          .arg(QString::fromStdString(seedRange())),
      QStringLiteral("N"));
  const QCommandLineOption narration(
      QStringLiteral("narration"),
      QStringLiteral("Speak the game to a screen reader in LANG: ja (Japanese) or en (English). "
                     "Without it the narration follows the user's language (LANGUAGE, LC_ALL, "
                     "LC_MESSAGES, LANG): Japanese for a Japanese one, English otherwise."),
      QStringLiteral("LANG"));
  parser.addOptions({help, version, seed, narration});
  // The value name makes the parser take the next argument as the option's value. Without it,
  // "xcb" in "-platform xcb" would be left over as a positional argument and refused below.
  for (const char* name : kQtOptionsWithValue) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlags) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // parse() returns false on a mistake and leaves the reporting to the caller, whereas process()
  // would print and exit by itself.
  if (!parser.parse(arguments)) return misuse(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return misuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  }
  // Help comes before version and before the values are checked, so "--help --seed x" still prints
  // the help. An unknown option or a stray argument has already been refused by now.
  if (parser.isSet(help)) {
    // Without an application the parser cannot know the program's name.
    QString text = parser.helpText();
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    text.replace(0, firstLineEnd,
                 QStringLiteral("Usage: %1 [options]").arg(QLatin1String(kProgram)));
    text += QStringLiteral(
        "\nQt's standard options (-platform, -display, -style and the others) are taken too.\n");
    return {CommandLine::Outcome::Help, std::nullopt, text, std::nullopt};
  }
  if (parser.isSet(version)) {
    return {
        CommandLine::Outcome::Version, std::nullopt,
        QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QStringLiteral(QUINDARO_VERSION)),
        std::nullopt};
  }

  // The outcome starts as Play, so only the optional values are left to fill in.
  CommandLine command;
  if (parser.isSet(narration)) {
    // value() gives the last one when an option is repeated: "--narration ja --narration en" means
    // en.
    const QString text = parser.value(narration);
    command.narration = languageNamed(text.toStdString());
    if (!command.narration) {
      return misuse(QStringLiteral("--narration takes ja or en, not '%1'").arg(text));
    }
  }
  if (parser.isSet(seed)) {
    const QString text = parser.value(seed);
    // An empty result means the text is no seed. It must end in misuse here, because an empty seed
    // in a Play result reads as --seed not given.
    command.seed = parseSeed(text.toStdString());
    if (!command.seed) {
      return misuse(QStringLiteral("--seed takes %1, not '%2'")
                        .arg(QString::fromStdString(seedRange()), text));
    }
  }
  return command;
}

QStringList commandLineArguments(int argc, const char* const* argv) {
  QStringList arguments;
  arguments.reserve(argc);
  // argv[0] is kept, since the parser skips the first entry as the program's name.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

int finishWithoutPlaying(const CommandLine& command) {
  const QByteArray text = command.text.toLocal8Bit();
  switch (command.outcome) {
    case CommandLine::Outcome::Help:
    case CommandLine::Outcome::Version:
      std::fputs(text.constData(), stdout);
      // Standard output may be buffered, so a failed write, say to a full disk, may show only at
      // the flush. It then gives status 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Outcome::Misuse:
      std::fputs(text.constData(), stderr);
      return kUsageStatus;
    // Play has nothing to print. It is listed so that the switch covers every outcome.
    case CommandLine::Outcome::Play:
      break;
  }
  return 0;
}

}  // namespace quindaro
