#pragma once
// A setting saved at every change: a failed save is said once, not at every
// change, until a save works again. The change itself stands either way.

#include <functional>

namespace lirana {

class SaveReport {
public:
    // Runs write; what it throws is thrown on only when the save before it
    // worked (or this is the first).
    void save(const std::function<void()> &write);
    bool failing() const { return failing_; }

private:
    bool failing_ = false;
};

} // namespace lirana
