/*
 * Runs one console command line: the words are checked against a table of commands and options,
 * then a Console object picks the matching method, which prints its result and returns an exit
 * code. Commands that work on the database first open the application through the same steps as
 * the desktop start-up, and those that change its contents ask for a yes before opening it. The
 * opened application and its data folder stay in the object, so the helpers that use them depend
 * on that opening having succeeded. Mistakes and failures go to the error stream and give 1, while
 * serve hands control to the desktop program and returns its code.
 */
#include "desktop/console.hpp"

#include "app/bootstrap/application.hpp"
#include "app/database/migrations/migrations.hpp"
#include "app/database/seeders/seeders.hpp"
#include "desktop/files.hpp"
#include "desktop/secrets.hpp"
#include "desktop/startup.hpp"
#include "desktop/unpack.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/database/migrator.hpp"
#include "framework/http/client.hpp"
#include "framework/storage/public_store.hpp"
#include "framework/time/time_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace bilumo::desktop {

namespace fs = std::filesystem;
namespace seeders = app::database::seeders;

namespace {

constexpr std::string_view kProgram = "bilumo-console";

// The size is written out, so it has to change together with the list: an extra quote does not
// compile, while a missing one leaves an empty entry that inspire could pick and print as a blank
// line.
constexpr std::array<std::string_view, 12> kQuotes{
    "Well begun is half done. - Aristotle",
    "The secret of getting ahead is getting started. - Mark Twain",
    "Simplicity is the ultimate sophistication. - Leonardo da Vinci",
    "It always seems impossible until it's done. - Nelson Mandela",
    "Quality is not an act, it is a habit. - Aristotle",
    "Little by little, one travels far. - J. R. R. Tolkien",
    "Do what you can, with what you have, where you are. - Theodore Roosevelt",
    "Genius is one percent inspiration and ninety-nine percent perspiration. - Thomas Edison",
    "Nothing will work unless you do. - Maya Angelou",
    "Act as if what you do makes a difference. It does. - William James",
    "The best way out is always through. - Robert Frost",
    "Whatever you are, be a good one. - Abraham Lincoln",
};

// One option of a command, read by parse to accept or reject what was typed and by list to print
// the help.
struct OptionInfo {
    std::string_view name; // without the leading "--"
    // When true, parse insists on a non-empty value after "="; when false, it rejects a value,
    // even the empty one in "--force=".
    bool takes_value = false;
    std::string_view help;
};

// One row of the command table. A command declares here what parse may let through, so its method
// can rely on the options and argument having been checked.
struct CommandInfo {
    std::string_view name;
    std::string_view description;
    std::vector<OptionInfo> options;
    // Empty means the command takes no argument. When set, parse refuses the command line without
    // one, which is what lets restore read the argument unchecked.
    std::string_view argument = {}; // the one argument it needs, by the name shown in list
};

// Built on the first call and kept for the life of the program, so the pointer that parse stores
// in Parsed stays valid. A command added here also needs its own branch in Console::run.
const std::vector<CommandInfo>& command_table() {
    static const std::vector<CommandInfo> commands{
        {"list", "List the commands", {}},
        {"inspire", "Display an inspiring quote", {}},
        {"migrate",
         "Run the database migrations",
         {{"force", false, "run without asking, although the application is in production"},
          {"seed", false, "seed the database afterwards"},
          {"seeder", true, "the seeder --seed runs (default: database)"}}},
        {"db:seed",
         "Seed the database with records",
         {{"force", false, "run without asking, although the application is in production"},
          {"class", true, "the seeder to run (default: database)"}}},
        {"backup", "Copy the database (and the stored photos) into the backups folder", {}},
        {"restore",
         "Replace the database with a backup file, after copying the current one",
         {{"force", false, "run without asking, although the application is in production"}},
         "FILE"},
        {"serve", "Run the program in this console: its log on screen, Ctrl+C ends it", {}},
        {"schedule:list", "List the scheduled commands", {}},
        {"schedule:run", "Run the scheduled commands that are due now", {}},
    };
    return commands;
}

// The schedule: each command runs when the minute of the hour (UTC) comes round.
struct ScheduledCommand {
    // Has to be a name from the command table that needs no argument, because schedule_run passes
    // the name alone through the normal parsing.
    std::string_view command;
    // From 0 to 59, compared with the current minute in UTC, so an entry comes due once an hour.
    int minute;
};
constexpr std::array<ScheduledCommand, 1> kSchedule{{{"inspire", 0}}};

// The checked command line. The command pointer is null until parse finds the name, and the other
// members mean something only when parse reports no mistake.
struct Parsed {
    const CommandInfo* command = nullptr;
    // An option given without a value is stored as a key with an empty optional, so its presence
    // and its value are separate questions. The transparent std::less<> allows lookups by
    // string_view without building a string.
    std::map<std::string, std::optional<std::string>, std::less<>> options;
    std::optional<std::string> argument;

    [[nodiscard]] bool flag(std::string_view name) const { return options.contains(name); }
    // Gives nullopt both when the option is absent and when it was given without a value. For an
    // option that takes a value only absence is possible, since parse refuses the other case, so
    // callers can supply their default with value_or.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const {
        auto found = options.find(name);
        if (found == options.end()) return std::nullopt;
        return found->second;
    }
};

// A mistake in the command line, worded for the person who typed it.
struct UsageError {
    std::string message;
};

// Fills parsed from the words after the program name and returns nullopt on success, or the first
// mistake found. The first word is always taken as the command name, so options have to follow it;
// with no words at all the command is list.
std::optional<UsageError> parse(std::span<const std::string> arguments, Parsed& parsed) {
    const std::string name = arguments.empty() ? "list" : arguments.front();
    const auto& commands = command_table();
    auto command = std::find_if(commands.begin(), commands.end(),
                                [&](const CommandInfo& known) { return known.name == name; });
    if (command == commands.end()) return UsageError{"Command \"" + name + "\" is not defined."};
    parsed.command = &*command;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // The first word that does not start with "--" becomes the argument, before or after the
        // options. A second one falls through to the error below, as does the first for a command
        // that takes none. A single-dash word such as "-f" counts as an argument, not an option.
        if (!command->argument.empty() && !parsed.argument && argument.rfind("--", 0) != 0) {
            parsed.argument = argument;
            continue;
        }
        // A bare "--" has no option name, so it is refused here rather than looked up as an empty
        // one.
        if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
            return UsageError{"The command \"" + name + "\" takes no argument \"" + argument +
                              "\"."};
        }
        // For "--seeder=database" the "=" is at index 8, so the name is the 6 characters from
        // index 2, "seeder", and the value is what follows index 8. Only the first "=" splits, so
        // a value may contain more of them.
        const std::size_t equals = argument.find('=');
        const std::string option =
            argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        auto known =
            std::find_if(command->options.begin(), command->options.end(),
                         [&](const OptionInfo& candidate) { return candidate.name == option; });
        if (known == command->options.end())
            return UsageError{"The \"--" + option + "\" option does not exist."};
        std::optional<std::string> value;
        if (equals != std::string::npos) value = argument.substr(equals + 1);
        // The value has to be joined with "=": in "--class database" the option has no value and
        // is refused here, before the next word is looked at.
        if (known->takes_value && (!value || value->empty()))
            return UsageError{"The \"--" + option + "\" option requires a value."};
        if (!known->takes_value && value)
            return UsageError{"The \"--" + option + "\" option does not accept a value."};
        // An option given twice keeps the last value.
        parsed.options[option] = std::move(value);
    }
    if (!command->argument.empty() && !parsed.argument)
        return UsageError{"The command \"" + name + "\" needs its " +
                          std::string(command->argument) + " argument."};
    return std::nullopt;
}

class Console {
  public:
    // An absent output or error stream falls back to the standard one. The references are bound to
    // the options already moved into options_, not to the emptied parameter.
    explicit Console(ConsoleOptions options)
        : options_(std::move(options)), out_(options_.output ? *options_.output : std::cout),
          err_(options_.errors ? *options_.errors : std::cerr) {}

    // Parses and dispatches one command line. schedule_run calls it again for each due command, so
    // it keeps its parse result in a local rather than in the object.
    int run(std::span<const std::string> arguments) {
        Parsed parsed;
        if (auto mistake = parse(arguments, parsed)) {
            err_ << mistake->message << "\n";
            err_ << "Run \"" << kProgram << " list\" to see the commands and their options.\n";
            return 1;
        }
        const std::string_view name = parsed.command->name;
        if (name == "list") return list();
        if (name == "inspire") return inspire();
        if (name == "schedule:list") return schedule_list();
        if (name == "schedule:run") return schedule_run();
        if (name == "migrate") return migrate(parsed);
        if (name == "backup") return backup();
        if (name == "restore") return restore(parsed);
        if (name == "serve") return serve();
        // This is the fall-through, not a check of the name: a table entry without a branch above
        // would end up seeding the database.
        return seed_command(parsed); // db:seed, the only command left
    }

  private:
    int list() {
        out_ << "Usage: " << kProgram << " <command> [options]\n\nCommands:\n";
        for (const CommandInfo& command : command_table()) {
            std::string shown(command.name);
            if (!command.argument.empty()) shown += " " + std::string(command.argument);
            // Descriptions start in a column 16 wide: "restore FILE" has 12 characters and gets 4
            // spaces. The cap of 15 keeps at least one space after a longer name and stops the
            // unsigned subtraction from wrapping.
            out_ << "  " << shown << std::string(16 - std::min<std::size_t>(shown.size(), 15), ' ')
                 << command.description << "\n";
            for (const OptionInfo& option : command.options) {
                std::string shown = "--" + std::string(option.name);
                if (option.takes_value) shown += "=NAME";
                // The longest option shown now, "--seeder=NAME", has 13 characters and gets 5
                // spaces. Nothing caps the length here, so a shown option has to stay within 18
                // characters or the unsigned subtraction wraps to a huge count.
                out_ << "      " << shown << std::string(18 - shown.size(), ' ') << option.help
                     << "\n";
            }
        }
        out_ << "\nThe data folder is BILUMO_DATA_DIR when set, else the desktop program's.\n";
        return 0;
    }

    // The demo staff's password: BILUMO_DEMO_PASSWORD when set, so a shop showing the demo on its
    // network need not keep the published one.
    std::string demo_password() const {
        auto chosen =
            options_.environment ? options_.environment("BILUMO_DEMO_PASSWORD") : std::nullopt;
        // A variable that is set but empty counts as not set, so the demo staff never get an empty
        // password from it.
        if (chosen && !chosen->empty()) return *chosen;
        return std::string(seeders::kDemoPassword);
    }

    // The desktop program itself, started from a console: what it logs shows there too.
    int serve() {
        StartOptions start;
        if (options_.environment) start.environment = options_.environment;
        start.files = options_.files;
        start.web_port = options_.web_port;
        start.broadcast_port = options_.broadcast_port;
        start.clock = options_.clock;
        start.password_cost = options_.password_cost;
        start.context = options_.serve_context;
        // The program handles signals itself only when the caller supplied no context of its own
        // to run in.
        start.handle_signals = options_.serve_context == nullptr;
        return desktop::run(std::move(start));
    }

    int inspire() {
        std::random_device entropy;
        // Both ends of the distribution are included, hence the size minus one as the upper bound.
        std::uniform_int_distribution<std::size_t> pick(0, kQuotes.size() - 1);
        out_ << kQuotes[pick(entropy)] << "\n";
        return 0;
    }

    // The schedule commands read the time through here, so a clock given in the options decides
    // what is due.
    [[nodiscard]] time::TimePoint now() const {
        return options_.clock != nullptr ? options_.clock->now() : time::SystemClock().now();
    }

    int schedule_list() {
        const auto at = time::local_time(now(), "UTC");
        for (const ScheduledCommand& entry : kSchedule) {
            // Minutes until the entry's minute comes round; adding 60 before the remainder keeps
            // it from going negative. For minute 0 at 10:45 it is (0 - 45 + 60) % 60 = 15, which
            // gives 11:00; at 10:00 it is 0, so the current minute itself is shown.
            const int wait = (entry.minute - at.minute + 60) % 60;
            const time::TimePoint next =
                std::chrono::floor<std::chrono::minutes>(now()) + std::chrono::minutes(wait);
            out_ << entry.minute << " * * * *  " << entry.command << "  next due "
                 << time::to_stored(next) << " UTC\n";
        }
        return 0;
    }

    // Meant to be started once a minute: an entry runs only if its exact minute is the current
    // one, a missed minute is not caught up, and nothing records a run, so a second start in the
    // same minute runs it again.
    int schedule_run() {
        const auto at = time::local_time(now(), "UTC");
        bool ran = false;
        for (const ScheduledCommand& entry : kSchedule) {
            if (entry.minute != at.minute) continue;
            ran = true;
            out_ << "Running scheduled command: " << entry.command << "\n";
            const std::string command(entry.command);
            // The first command that fails ends the run with its code, and entries after it are
            // not started.
            if (int code = run(std::span<const std::string>(&command, 1)); code != 0) return code;
        }
        if (!ran) out_ << "No scheduled commands are ready to run.\n";
        return 0;
    }

    // The desktop program's configuration says production: changing its database needs a yes.
    bool confirmed(const Parsed& parsed) {
        if (parsed.flag("force")) return true;
        out_ << "The application is in production.\n"
             << "Are you sure you want to run this command? (yes/no) [no]\n";
        // The question has to be on screen before the read below blocks for the answer.
        out_.flush();
        std::string answer;
        // No input stream, or one already at its end, counts as an empty answer and so as a no. An
        // unattended run therefore has to pass --force.
        if (options_.input == nullptr || !std::getline(*options_.input, answer)) answer.clear();
        // Case is ignored, so "Yes" and "Y" pass; surrounding spaces are not trimmed. The lambda
        // takes an unsigned char because std::tolower is undefined for negative values other than
        // EOF.
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (answer == "yes" || answer == "y") return true;
        err_ << "Command cancelled.\n";
        return false;
    }

    // The desktop start-up's own steps up to a migrated-or-not application: the data folder, the
    // client files the application reads its manifest from, the secrets, the database folder and
    // the configuration table.
    Result<void> open_application() {
        auto folder = data_folder(options_.environment);
        if (!folder) return folder.error();
        if (auto made = make_folder(*folder, 0700); !made) return made.error();
        if (auto unpacked = unpack_client(options_.files, *folder); !unpacked)
            return unpacked.error();
        auto secrets = load_or_create_secrets(*folder / "secrets.json");
        if (!secrets) return secrets.error();
        if (auto made = make_folder(*folder / "database", 0700); !made) return made.error();

        app::bootstrap::ApplicationOptions application_options;
        application_options.configuration =
            desktop_configuration(*folder, *secrets, options_.web_port, options_.broadcast_port);
        application_options.clock = options_.clock;
        application_options.template_html = std::string(page_template(options_.files));
        application_options.password_cost = password_cost();
        auto application = app::bootstrap::Application::create(std::move(application_options));
        if (!application) return application.error();
        // Stored only once every step above has succeeded, so after a failure application_ stays
        // null and the caller has to return without using it.
        application_ = std::move(*application);
        data_ = *folder;
        return {};
    }

    // Zero or a negative cost in the options means the application's default. The application and
    // the seeders both take it from here, so they work with the same cost.
    [[nodiscard]] int password_cost() const {
        return options_.password_cost > 0 ? options_.password_cost : app::bootstrap::kPasswordCost;
    }

    // Returns the exit code as well, so a command can report a failure and end in one statement.
    int fail(std::string_view what, const Failure& failure) {
        err_ << what << ": " << failure.message() << "\n";
        return 1;
    }

    // Checks the options first, then asks, then opens and migrates, so a mistyped seeder is
    // reported before anything on disk changes. Seeding follows only after the migrations have
    // succeeded.
    int migrate(const Parsed& parsed) {
        const std::string seeder =
            parsed.value("seeder").value_or(std::string(seeders::kDefaultSeeder));
        if (parsed.flag("seeder") && !parsed.flag("seed")) {
            err_ << "The \"--seeder\" option only goes with \"--seed\".\n";
            return 1;
        }
        if (parsed.flag("seed") && seeders::find(seeder) == nullptr) return unknown_seeder(seeder);
        // Asked before open_application, which already creates folders, client files and secrets:
        // a no leaves the data folder untouched.
        if (!confirmed(parsed)) return 1;
        if (auto opened = open_application(); !opened) return fail("migrate", opened.error());
        auto migrated =
            application_->migrate([this](std::string_view line) { out_ << line << "\n"; });
        if (!migrated) return fail("setting up the database", migrated.error());
        if (!parsed.flag("seed")) return 0;
        // The lookup cannot give null here, because the same name was checked above whenever
        // --seed is present.
        return seed(*seeders::find(seeder));
    }

    // Unlike migrate, it never changes the tables' structure: with migrations pending it stops and
    // names the command to run first.
    int seed_command(const Parsed& parsed) {
        const std::string name =
            parsed.value("class").value_or(std::string(seeders::kDefaultSeeder));
        const seeders::Seeder* seeder = seeders::find(name);
        if (seeder == nullptr) return unknown_seeder(name);
        if (!confirmed(parsed)) return 1;
        if (auto opened = open_application(); !opened) return fail("db:seed", opened.error());
        auto pending = pending_migrations();
        if (!pending) return fail("db:seed", pending.error());
        if (*pending > 0) {
            err_ << "db:seed: the database is not migrated (" << *pending
                 << " migrations pending): run \"" << kProgram << " migrate\" first.\n";
            return 1;
        }
        return seed(*seeder);
    }

    int unknown_seeder(const std::string& name) {
        err_ << "Seeder \"" << name << "\" does not exist. Seeders:";
        for (const seeders::Seeder& seeder : seeders::all()) err_ << " " << seeder.name;
        err_ << "\n";
        return 1;
    }

    // Counts the program's migrations whose names are not among the applied ones. Order plays no
    // part, and an applied name the program does not list is ignored.
    Result<std::size_t> pending_migrations() {
        auto applied = framework::database::applied_migrations(application_->database());
        if (!applied) return applied.error();
        const std::set<std::string> done(applied->begin(), applied->end());
        std::size_t pending = 0;
        for (const auto& migration : app::database::migrations::all())
            if (!done.contains(migration.name)) ++pending;
        return pending;
    }

    // Asks the web port on this machine and waits at most a second. A refused connection, a
    // timeout or any status other than 200 counts as not serving.
    bool desktop_is_serving() const {
        auto answer =
            framework::http::get("127.0.0.1", options_.web_port, "/up", std::chrono::seconds(1));
        return answer && answer->status == 200;
    }

    // Asks for no confirmation, unlike restore, and so has no --force option either.
    int backup() {
        if (auto opened = open_application(); !opened) return fail("backup", opened.error());
        auto taken = application_->backups().take(app::services::BackupKind::manual);
        if (!taken) return fail("backup", taken.error());
        out_ << "Backed up the database to "
             << (application_->backups().folder() / taken->name).string() << " (" << taken->size
             << " bytes, integrity ok).\n";
        return 0;
    }

    int restore(const Parsed& parsed) {
        // The desktop program would keep serving from the database this replaces.
        if (desktop_is_serving()) {
            err_ << "restore: Bilumo is running; restore from Settings > Backups there, or close "
                    "it first.\n";
            return 1;
        }
        if (!confirmed(parsed)) return 1;
        if (auto opened = open_application(); !opened) return fail("restore", opened.error());
        // A relative path is resolved against the folder the console was started in, so the
        // messages show the full path. The argument is present because parse refuses restore
        // without it.
        const fs::path file = fs::absolute(*parsed.argument);
        auto restored = application_->backups().restore(
            file, [this](std::string_view line) { out_ << line << "\n"; });
        if (!restored) return fail("restore", restored.error());
        out_ << "Restored the database from " << file.string()
             << "; the database before it was backed up first, and everyone signs in again.\n";
        return 0;
    }

    // Shared by migrate --seed and db:seed. Both call it after open_application, with the schema
    // up to date, since it uses application_ and data_ directly.
    int seed(const seeders::Seeder& seeder) {
        // Screens of a running desktop program hear about the new orders through its broadcast
        // server; with nobody serving, announcements go nowhere and are not worth a log line each.
        std::unique_ptr<framework::broadcast::Publisher> quiet;
        // The application's own publisher is used while the desktop program is serving; otherwise
        // this points at the silent one. That one is owned by quiet, declared before the listeners
        // that refer to it, so it outlives them.
        framework::broadcast::Publisher* publisher = &application_->publisher();
        if (!desktop_is_serving()) {
            framework::broadcast::PublisherOptions silent;
            silent.port = options_.broadcast_port;
            silent.log = [](std::string_view) {};
            quiet = std::make_unique<framework::broadcast::Publisher>(std::move(silent));
            publisher = quiet.get();
        }
        auto& log = application_->log();
        const app::events::Listeners listeners{
            *publisher, "", [&log](std::string_view line) { log.warning(line); }};
        seeders::SeedContext context{
            application_->database(), listeners,
            framework::storage::PublicStore(framework::storage::public_root(data_)),
            password_cost(), demo_password()};

        out_ << "Seeding the database (" << seeder.name << ": " << seeder.description << ").\n";
        out_.flush();
        // The steady clock is not moved by changes to the system time. The duration is taken
        // before the flush below, so waiting for announcements is not counted.
        const auto started = std::chrono::steady_clock::now();
        auto seeded = seeder.run(context);
        if (!seeded) return fail("seeding the database", seeded.error());
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        // Only the application's own publisher has a listening desktop program behind it, so only
        // that one is flushed before the command ends, with five seconds as the limit.
        if (quiet == nullptr) publisher->flush(std::chrono::seconds(5));
        out_ << "  " << seeder.name << " " << took.count() << "ms DONE\n";
        out_ << "Database seeding completed successfully.\n";
        return 0;
    }

    // Declared first because out_ and err_ are initialised from it, and members are initialised in
    // declaration order. It also outlives application_, which was given the clock held here.
    ConsoleOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    // Null until open_application succeeds; list, inspire and the schedule commands do not open it
    // themselves.
    std::unique_ptr<app::bootstrap::Application> application_;
    // The data folder, set together with application_; seed finds the public photo store under it.
    fs::path data_;
};

} // namespace

// The Console lives only for this call, so an application opened by the command is destroyed
// before the exit code reaches the caller.
int run_console(std::span<const std::string> arguments, ConsoleOptions options) {
    Console console(std::move(options));
    return console.run(arguments);
}

// The span views the constant array, so it stays valid for the whole program and nothing is
// copied.
std::span<const std::string_view> inspiring_quotes() {
    return kQuotes;
}

} // namespace bilumo::desktop
