#include "core/module.h"

#include "core/coreconstants.h"
#include "core/errors.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <string>

namespace lirana {

namespace {

// The executable's folder, from the kernel: the program folder may be
// copied anywhere and started from any current directory.
std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

} // namespace

const void *moduleEntry(const char *file, const char *entry)
{
    static std::mutex mutex;
    static std::map<std::string, const void *> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    const std::string key = std::string(file) + '\n' + entry;
    if (const auto it = loaded.find(key); it != loaded.end())
        return it->second;
    auto fail = [file](const char *why) {
        throw Error(QString::fromUtf8(core::kModuleMissing)
                        .arg(QString::fromUtf8(file), QString::fromLocal8Bit(why ? why : "")));
    };
    const std::string folder = executableFolder();
    if (folder.empty())
        fail("/proc/self/exe");
    // Kept for the program's life: its code stays in use.
    void *handle = ::dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        fail(::dlerror());
    using Entry = const void *(*)();
    const auto function = reinterpret_cast<Entry>(::dlsym(handle, entry));
    if (!function)
        fail(::dlerror());
    const void *api = function();
    loaded.emplace(key, api);
    return api;
}

} // namespace lirana
