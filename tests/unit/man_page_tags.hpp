// The tags of a section of the manual page: the line after each .TP, and after each .TQ
// (a further tag of the same paragraph), for the tests that hold the page to the tables
// it describes.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> man_page_tags(const std::string& section_title)
{
    std::ifstream file(FRAMEGRAB_MAN_PAGE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const std::size_t start = page.find("\n.SH " + section_title + "\n");
    EXPECT_NE(start, std::string::npos) << section_title;
    const std::size_t end = page.find("\n.SH ", start + 1);
    std::istringstream section(page.substr(start, end - start));
    std::vector<std::string> tags;
    bool tag_next = false;
    for (std::string line; std::getline(section, line);) {
        if (tag_next) {
            tags.push_back(line);
        }
        tag_next = line == ".TP" || line == ".TQ";
    }
    return tags;
}
