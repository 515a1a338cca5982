#include "platform/store/store.h"

#include <cstdlib>

namespace throng {

// Placeholder: in-memory only until the file-backed profile lands.
void Store::open(const std::filesystem::path& folder, Log* log) {
    folder_ = folder;
    log_ = log;
}

std::filesystem::path Store::defaultFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "throng";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "throng";
}

int Store::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Store::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

bool Store::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Store::load() {}
void Store::save() {}
void Store::warn(const std::string&) {}

} // namespace throng
