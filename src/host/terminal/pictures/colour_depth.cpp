#include "host/terminal/pictures/colour_depth.hpp"

#include <algorithm>
#include <chafa.h>
#include <cstdlib>
#include <ncurses.h>
#include <term.h>
#include <unistd.h>

namespace host::terminal {
namespace {

// What chafa's terminal database says the terminal in this environment can print.
ColourDepth chafa_database_depth()
{
    gchar** environment = g_get_environ();
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    g_strfreev(environment);
    auto have = [info](ChafaTermSeq seq) { return chafa_term_info_have_seq(info, seq) != FALSE; };
    ColourDepth depth = ColourDepth::none;
    if (have(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        depth = ColourDepth::truecolor;
    } else if (have(CHAFA_TERM_SEQ_SET_COLOR_FG_256)) {
        depth = ColourDepth::indexed256;
    } else if (have(CHAFA_TERM_SEQ_SET_COLOR_FG_16)) {
        depth = ColourDepth::indexed16;
    } else if (have(CHAFA_TERM_SEQ_SET_COLOR_FG_8)) {
        depth = ColourDepth::indexed8;
    }
    chafa_term_info_unref(info);
    return depth;
}

// "colors" from the terminal's description, loaded on its own and let go again.
int terminfo_colour_count()
{
    const char* term = std::getenv("TERM");
    int status = 0;
    if (term == nullptr || setupterm(term, STDOUT_FILENO, &status) != OK) {
        return -1;
    }
    int colours = tigetnum("colors");
    del_curterm(cur_term);
    return colours;
}

// The depth terminfo's colour count allows (a count below 8, or none: no colours).
ColourDepth depth_of_colour_count(int colours)
{
    if (colours >= (1 << 24)) {
        return ColourDepth::truecolor;
    }
    if (colours >= 256) {
        return ColourDepth::indexed256;
    }
    if (colours >= 16) {
        return ColourDepth::indexed16;
    }
    if (colours >= 8) {
        return ColourDepth::indexed8;
    }
    return ColourDepth::none;
}

}  // namespace

ColourDepth choose_colour_depth(std::string_view colorterm, int terminfo_colours, ColourDepth known_to_chafa)
{
    if (colorterm == "truecolor" || colorterm == "24bit") {
        return ColourDepth::truecolor;
    }
    // The enumerators run from most colours to fewest.
    return std::max(depth_of_colour_count(terminfo_colours), known_to_chafa);
}

ColourDepth detect_colour_depth()
{
    const char* colorterm = std::getenv("COLORTERM");
    return choose_colour_depth(colorterm != nullptr ? colorterm : "", terminfo_colour_count(), chafa_database_depth());
}

}  // namespace host::terminal
