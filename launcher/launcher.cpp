// zkc, zkr, zkn: replace themselves by the driver, passing a mode argument and their arguments.
#include "launcher/launcher.h"
#include "platform/files.h"

#include <string>
#include <vector>

namespace {

constexpr int kMaxPassed = 97;

// "ZKT.EXE", the mode argument, then at most 97 of the launcher's own arguments.
std::vector<std::string> driverArguments(int argc, char** argv) {
    std::vector<std::string> args = {"ZKT.EXE", std::string(1, ZKT_MODE[0]) + kLauncherMarker};
    for (int i = 1; i < argc && i <= kMaxPassed; ++i) args.push_back(argv[i]);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    std::string driver = plFindProgram({"zkt", "ZKT.EXE"}, true);
    if (!driver.empty()) plExecReplace(driver, driverArguments(argc, argv));
    return 255;
}
