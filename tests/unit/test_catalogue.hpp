// A catalogue the test writes itself, byte for byte as msgfmt lays one out, and reads while
// it lives: its translations are whatever the test wants, hostile ones included.
#pragma once

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "temp_dir.hpp"
#include "text/catalogue.hpp"

// From source text to translation; a text with a plural is "singular\0plural", its
// translation its forms with '\0' between them, chosen as French chooses (0 and 1 singular).
using Translations = std::map<std::string, std::string>;

class TestCatalogue {
public:
    // Read as the language "xx".
    explicit TestCatalogue(const Translations& translations)
        : old_all_(saved("LC_ALL")), old_language_(saved("LANGUAGE"))
    {
        const std::filesystem::path messages = folder_.path() / "xx" / "LC_MESSAGES";
        std::filesystem::create_directories(messages);
        write_mo(messages / (std::string(text::kDomain) + ".mo"), translations);
        // LANGUAGE counts only in a locale other than C; C.UTF-8 is on every Debian system.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("LANGUAGE", "xx", 1);
        text::use_catalogues(folder_.str());
    }
    ~TestCatalogue()
    {
        restore("LC_ALL", old_all_);
        restore("LANGUAGE", old_language_);
        std::setlocale(LC_MESSAGES, "C");
        std::setlocale(LC_CTYPE, "C");
    }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

private:
    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    // The GNU .mo layout: a header, the table of sources (sorted, as the lookup bisects
    // it), the table of translations, no hash table, then the texts, each ending in NUL.
    static void write_mo(const std::filesystem::path& file, Translations entries)
    {
        entries[""] = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n > 1);\n";
        const auto count = static_cast<std::uint32_t>(entries.size());
        constexpr std::uint32_t kHeader = 28;
        std::string words;
        auto word = [&words](std::uint32_t value) { words.append(reinterpret_cast<const char*>(&value), 4); };
        std::string strings;
        std::uint32_t at = kHeader + 16 * count;
        std::string sources_table;
        std::string translations_table;
        for (int side = 0; side < 2; ++side) {
            for (const auto& [source, translation] : entries) {
                const std::string& s = side == 0 ? source : translation;
                words.clear();
                word(static_cast<std::uint32_t>(s.size()));
                word(at);
                (side == 0 ? sources_table : translations_table) += words;
                strings += s;
                strings += '\0';
                at += static_cast<std::uint32_t>(s.size() + 1);
            }
        }
        words.clear();
        for (std::uint32_t value : {0x950412deU, 0U, count, kHeader, kHeader + 8 * count, 0U, kHeader + 16 * count}) {
            word(value);
        }
        std::ofstream(file, std::ios::binary) << words << sources_table << translations_table << strings;
    }

    TempDir folder_;
    std::optional<std::string> old_all_;
    std::optional<std::string> old_language_;
};
