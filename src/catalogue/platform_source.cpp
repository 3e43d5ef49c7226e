// The library's loads: the loader over the platform's profile reads, with
// the texts of the module's string table.
#include "catalogue/loader.h"

namespace qel {
namespace {

// The profile reads of the platform, on the file at path.
class PlatformSource final : public ProfileSource {
public:
    explicit PlatformSource(const char* path) : path_(path) {}
    int ReadString(const char* section, const char* key, const char* def, char* out,
                   int size) override {
        return platform::ReadProfileString(section, key, def, out, size, path_);
    }
    unsigned ReadInt(const char* section, const char* key, int def) override {
        return platform::ReadProfileInt(section, key, def, path_);
    }
    std::string SectionIdentity(const char* section) override {
        return platform::ProfileSectionIdentity(section, path_);
    }
    long SectionNumber(const char* section) override {
        return platform::ProfileSectionNumber(section, path_);
    }
    void HoldSection(const char* section) override { platform::HoldProfileSection(section, path_); }
    bool KeyNames(const char* section, std::vector<std::string_view>& names) override {
        return platform::ProfileKeyNames(section, path_, names);
    }

private:
    const char* path_;
};

int ModuleText(void* module, int id, char* out, int size) {
    return platform::LoadTableString(module, id, out, size);
}

}  // namespace

void LoadReceivers(Catalogue& c, platform::Module module, const char* path) {
    PlatformSource source(path);
    LoadReceivers(c, LoadTexts(ModuleText, module), source);
}

void LoadManufacturers(Catalogue& c, platform::Module module, const char* path) {
    PlatformSource source(path);
    LoadManufacturers(c, LoadTexts(ModuleText, module), source);
}

}  // namespace qel
