// The DLL file itself, read as a host's loader reads it: a PE32 image for
// i386 (PE32+ for x64 in the 64-bit build) that imports only system DLLs,
// exports exactly the 14 functions under their ordinals, and carries its
// version resource and string table.
#include "abi/exports.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the built DLL in two ways. PeImage loads the whole file into memory and follows the PE
// headers by hand for the machine, export and import tests, turning each RVA into a file offset
// through the section table; the resource tests ask the Windows version and resource functions
// instead. A test asserts Valid before it asks a PeImage anything else, because the other fields
// are found from the PE header's position. Reads go through at(), so an offset past the end of the
// file throws rather than reading stray memory.
class PeImage {
public:
    explicit PeImage(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Valid() const {
        // The size test comes first because the header position is read from bytes 0x3C to 0x3F.
        // The two constants are the signatures "MZ" and "PE" with two zero bytes, read as
        // little-endian numbers.
        return bytes_.size() > 0x40 && U16(0) == 0x5A4D && U32(Pe()) == 0x00004550;
    }
    std::size_t Pe() const { return U32(0x3C); }
    // The signature takes 4 bytes and the file header 20, so file header fields start at +4 and
    // the optional header at +24.
    unsigned Machine() const { return U16(Pe() + 4); }
    unsigned Characteristics() const { return U16(Pe() + 22); }
    unsigned OptionalMagic() const { return U16(Pe() + 24); }
    unsigned Subsystem() const { return U16(Pe() + 24 + 68); }

    // Data directory i: its RVA (0 when absent). PE32+ widens the fields
    // before the directories by 16 bytes.
    std::uint32_t DirectoryRva(int i) const {
        // Each directory entry is 8 bytes, the RVA first. The import entry, number 1, is thus at
        // Pe() + 128 in PE32 and at Pe() + 144 in PE32+.
        const std::size_t directories = OptionalMagic() == 0x020Bu ? 112 : 96;
        return U32(Pe() + 24 + directories + 8 * i);
    }

    // Export names with their ordinals.
    std::map<std::string, unsigned> Exports(unsigned* functionCount) const {
        std::map<std::string, unsigned> out;
        const std::size_t dir = Offset(DirectoryRva(0));
        const unsigned base = U32(dir + 16);
        *functionCount = U32(dir + 20);
        const unsigned names = U32(dir + 24);
        const std::size_t nameTable = Offset(U32(dir + 32));
        const std::size_t ordinalTable = Offset(U32(dir + 36));
        for (unsigned i = 0; i < names; ++i) {
            const std::string name = Str(Offset(U32(nameTable + 4 * i)));
            // The ordinal table holds indexes into the function table, counted from 0; the public
            // ordinal is the index plus the base. With base 1, index 13 is ordinal 14.
            out[name] = base + U16(ordinalTable + 2 * i);
        }
        return out;
    }

    // Names of the imported DLLs, lower-cased.
    std::set<std::string> Imports() const {
        std::set<std::string> out;
        if (DirectoryRva(1) == 0) return out;
        // Import descriptors are 20 bytes long with the DLL name's RVA at +12; a descriptor whose
        // name RVA is zero ends the array.
        for (std::size_t d = Offset(DirectoryRva(1)); U32(d + 12) != 0; d += 20) {
            std::string name = Str(Offset(U32(d + 12)));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            out.insert(name);
        }
        return out;
    }

private:
    unsigned U16(std::size_t at) const {
        // Without the casts a byte of 0x80 or more could be sign-extended, where char is signed,
        // and overwrite the high bits of the result.
        return static_cast<unsigned char>(bytes_.at(at)) |
               static_cast<unsigned char>(bytes_.at(at + 1)) << 8;
    }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    std::string Str(std::size_t at) const {
        std::string s;
        while (bytes_.at(at) != '\0') s += bytes_.at(at++);
        return s;
    }
    // File offset of an RVA, through the section table.
    std::size_t Offset(std::uint32_t rva) const {
        // The section table follows the optional header, whose size varies and is stored in the
        // file header at +20. Its entries are 40 bytes each.
        const std::size_t sections = Pe() + 24 + U16(Pe() + 20);
        for (unsigned i = 0; i < U16(Pe() + 6); ++i) {
            const std::size_t s = sections + 40 * i;
            // A section's size in memory and in the file can differ, so the larger one bounds the
            // match. For a section at RVA 0x1000 stored at file offset 0x400, RVA 0x1010 gives
            // 0x410.
            const std::uint32_t va = U32(s + 12), size = std::max(U32(s + 8), U32(s + 16));
            if (rva >= va && rva < va + size) return rva - va + U32(s + 20);
        }
        return bytes_.size();  // out of range: at() throws
    }
    std::vector<char> bytes_;
};

TEST(DllImage, IsADllForThisBuildsMachine) {
    PeImage pe(qeltest::BuiltLibraryPath());
    ASSERT_TRUE(pe.Valid());
#ifdef _WIN64
    EXPECT_EQ(pe.Machine(), 0x8664u);  // IMAGE_FILE_MACHINE_AMD64
    EXPECT_EQ(pe.OptionalMagic(), 0x020Bu);  // PE32+
#else
    EXPECT_EQ(pe.Machine(), 0x014Cu);  // IMAGE_FILE_MACHINE_I386
    EXPECT_EQ(pe.OptionalMagic(), 0x010Bu);  // PE32
#endif
    EXPECT_TRUE(pe.Characteristics() & 0x2000u);  // IMAGE_FILE_DLL
}

TEST(DllImage, ExportsExactlyTheFourteenFunctionsByOrdinal) {
    PeImage pe(qeltest::BuiltLibraryPath());
    ASSERT_TRUE(pe.Valid());
    unsigned functions = 0;
    const auto exports = pe.Exports(&functions);
    std::map<std::string, unsigned> want;
    for (const auto& e : qeltest::kExports) want[e.name] = static_cast<unsigned>(e.ordinal);
    EXPECT_EQ(exports, want);
    // The map holds only named exports; the function count also covers entries without a name, so
    // 14 here means that the table has no further slots.
    EXPECT_EQ(functions, 14u);
}

TEST(DllImage, ImportsOnlySystemLibraries) {
    PeImage pe(qeltest::BuiltLibraryPath());
    ASSERT_TRUE(pe.Valid());
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "msvcrt.dll",
                                          "advapi32.dll", "ntdll.dll"};
    const auto imports = pe.Imports();
    // With no imports at all the loop below would pass without checking anything.
    EXPECT_FALSE(imports.empty());
    for (const auto& name : imports) EXPECT_TRUE(system.count(name)) << "imports " << name;
}

std::string VersionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT size = 0;
    // The key joins language 0x0409 and code page 0x04E4, which is 1252, the same pair that the
    // version test reads from the Translation value.
    const std::string query = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &size)) {
        return "<missing>";
    }
    // The reported size can include the terminator; strnlen leaves it out and stays within the
    // value.
    return std::string(value, strnlen(value, size));
}

TEST(DllImage, CarriesItsVersionResource) {
    const std::string path = qeltest::BuiltLibraryPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word holds the major version and the low word the minor one, so 3.1 is 0x00030001.
    EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 1u);
    EXPECT_TRUE(fixed->dwFileFlags & VS_FF_PRERELEASE);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    WORD* translation = nullptr;
    UINT translationSize = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &translationSize));
    // One translation is two 16-bit words, language then code page, so 4 bytes must be there
    // before both are read.
    ASSERT_GE(translationSize, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    EXPECT_EQ(VersionString(info, "FileVersion"), QEL_TEST_PROJECT_VERSION);
    EXPECT_EQ(VersionString(info, "FileVersion"), "3.1");
    EXPECT_EQ(VersionString(info, "InternalName"), "QELVAN32");
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "QELVAN32.DLL");
    EXPECT_EQ(VersionString(info, "ProductName"), "");
    EXPECT_EQ(VersionString(info, "ProductVersion"), "");
    // Only the strings above: no description, company or copyright.
    for (const char* other : {"FileDescription", "CompanyName", "LegalCopyright"}) {
        EXPECT_EQ(VersionString(info, other), "<missing>") << other;
    }
}

TEST(DllImage, CarriesTheStringTable) {
    // Mapped as a data file, the DLL gives access to its resources without its entry point being
    // run.
    HMODULE dll = LoadLibraryExA(qeltest::BuiltLibraryPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(dll, nullptr);
    for (const auto& s : qeltest::kTableStrings) {
        char buffer[128] = "sentinel";
        const int n = LoadStringA(dll, static_cast<UINT>(s.id), buffer, sizeof buffer);
        EXPECT_EQ(n, static_cast<int>(std::strlen(s.text))) << "id " << s.id;
        if (n > 0) {
            EXPECT_STREQ(buffer, s.text) << "id " << s.id;
        }
    }
    FreeLibrary(dll);
}

}  // namespace
