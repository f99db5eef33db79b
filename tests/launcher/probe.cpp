// Stands in for ZKT.EXE in the launcher tests: writes its process id, its own
// file, one environment variable and its arguments, a line each, into $ZKT_PROBE_OUT.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = std::getenv("ZKT_PROBE_OUT");
    FILE* f = out ? std::fopen(out, "w") : nullptr;
    if (!f) return 3;
    char self[4096] = {0};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) self[0] = 0;
    const char* value = std::getenv("ZKT_PROBE_VALUE");
    std::fprintf(f, "%ld\n%s\n%s\n", static_cast<long>(getpid()), self, value ? value : "(unset)");
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 42;
}
