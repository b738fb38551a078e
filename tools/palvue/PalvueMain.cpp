// palvue: the application, headless. Runs the launch with a sandbox home and a bundle folder (holding
// "Config.dat", read with the key in PALVUE_CONFIG_KEY, and the packaged "menu.json"), then follows an
// event script from a file or standard input (see PalvueScript.h) and prints the launch steps and every
// screen it reaches. Exits 0 when the script ran to its end, 1 when a command failed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/BaseCommand.h"
#include "App/API/LevelledLogger.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "Scenes/ScenesRegistration.h"
#include "platform/avfoundation/MediaInput.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPTransport.h"
#include "platform/uikit/UIApplication.h"
#include "stream/StreamRegistration.h"
#include "tools/palvue/PalvuePictures.h"
#include "tools/palvue/PalvueScript.h"

namespace {

const char* const kUsage =
    "usage: palvue [--home DIR] [--bundle DIR] [--script FILE|-] [--shortcut TYPE] [--first-start]\n"
    "              [--pictures DIR]\n"
    "  --home    sandbox home (default: PALVUE_HOME, else ~/.palvue)\n"
    "  --bundle  folder with Config.dat and the app's resources, App/Resources (key: PALVUE_CONFIG_KEY)\n"
    "  --script  event script, one command a line (default: standard input)\n"
    "  --first-start  the home's first start, with the interest survey (else a later start)\n"
    "  --pictures DIR  a picture of the window after every step that changes it, into DIR, listed\n"
    "                 in DIR/steps.tsv; `picture NAME` lines write there too\n"
    "  PALVUE_LOG=1 shows the app's log lines\n"
    "  --help    this, and the script language\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home;
    std::string bundle;
    std::string script = "-";
    std::string shortcut;
    std::string pictureFolder;
    bool firstStart = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\n" << PalvueScript::help();
            return 0;
        }
        if (arg == "--first-start") {
            firstStart = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        if (arg == "--home") {
            home = argv[++i];
        } else if (arg == "--bundle") {
            bundle = argv[++i];
        } else if (arg == "--script") {
            script = argv[++i];
        } else if (arg == "--shortcut") {
            shortcut = argv[++i];
        } else if (arg == "--pictures") {
            pictureFolder = argv[++i];
        } else {
            return usage();
        }
    }
    if (!home.empty()) {
        setenv("PALVUE_HOME", home.c_str(), 1);
    }
    if (!bundle.empty()) {
        Bundle::setMainBundle(std::make_shared<Bundle>(bundle));
    }
    if (auto problem =
            palvueBundleProblem(Bundle::mainBundle()->resourcePath(), std::getenv("PALVUE_CONFIG_KEY"))) {
        std::cerr << *problem;
        return 2;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (script != "-") {
        file.open(script);
        if (!file) {
            std::cerr << "palvue: cannot read " << script << "\n";
            return 2;
        }
        in = &file;
    }

    // The app's log lines reach the console only when asked for; errors still go to Library/Tovika.log.
    // A stream never opened takes them and writes nothing; threads may log until the process ends.
    if (!std::getenv("PALVUE_LOG")) {
        static auto* noConsole = new std::ofstream;
        LevelledLogger::defaultInstance().setConsoleStream(noConsole);
    }
    // The first start waits on the start screen for the interest survey; scripts are later starts unless
    // they ask for the first.
    if (!firstStart) {
        UserDefaults::standardUserDefaults()->setBool(true, GlobalSingleton::kStartupFlagKey);
    }
    RunLoop::main().bindToCurrentThread();
    registerScenes();
    registerStream();
    AppDelegate::setTraceHandler(
        [](const std::string& line) { std::cout << "trace: " << line << std::endl; });
    auto delegate = std::make_shared<AppDelegate>();
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(delegate);
    nlohmann::json options = nlohmann::json::object();
    if (!shortcut.empty()) {
        options[UIApplicationLaunchOptionsShortcutItemKey] = {{"type", shortcut},
                                                              {"localizedTitle", shortcut}};
    }
    application.launch(options);
    PalvueScript runner(std::cout);
    RunLoop::main().runUntilIdle();

    std::unique_ptr<PalvuePictures> pictures;
    if (!pictureFolder.empty()) {
        pictures = std::make_unique<PalvuePictures>(pictureFolder);
        runner.setPictures(pictures.get());
    }
    bool ok = runner.run(*in);
    // The app waits for no media: a look at an address or a read still under way stops now.
    MediaInput::stopAll();
    // Requests still on the wire (the report a closing page sends, say) end now and their completions run:
    // a reply due after the process could otherwise leave them holding what they kept for it.
    HTTPTransport::shared().endAll(30);
    RunLoop::main().runUntilIdle();
    // A command still reading its reply uses process-wide tables and the logger, which end with the
    // process: it finishes first.
    BaseCommand::finishOperationQueue();
    GlobalSingleton::shutdown();
    application.setDelegate(nullptr);
    delegate.reset();
    // Work still queued may hold screens; they go before the process-wide objects they reach.
    RunLoop::main().reset();
    if (pictures) {
        std::error_code error;
        std::cout << "pictures: " << std::filesystem::absolute(pictureFolder, error).string() << std::endl;
    }
    std::cout << (ok ? "palvue: done" : "palvue: stopped") << std::endl;
    return ok ? 0 : 1;
}
