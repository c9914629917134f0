#pragma once
// Parts that need large libraries only some hosts use (the phones' server
// and the download client on Qt's network libraries, TIFF covers on
// libtiff) are built into modules beside the executable and loaded the
// first time they are used: the start loads none of those libraries. A
// module's code calls back into the executable, which exports its symbols
// for that. The tests and the fuzz targets link the same code in: there
// the module's entry is already present and nothing is loaded.

namespace lirana {

// The module's entry: what the function named `entry` of the module file
// (a name in the executable's own folder, never the current directory)
// returns, the module loaded on first use and kept. Throws Error with the
// text the user sees when it cannot be loaded. Any thread.
const void *moduleEntry(const char *file, const char *entry);

// The entry linked in (a weak symbol's address, null in the program) or
// else the one of the module file.
template <class Api>
const Api &moduleApi(const Api *(*linked)(), const char *file, const char *entry)
{
    if (linked)
        return *linked();
    return *static_cast<const Api *>(moduleEntry(file, entry));
}

} // namespace lirana
