// The main screen as the operator must see it, row by row, trailing blanks removed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "test_rig.hpp"

// What every screen shares: the title, the status lines, the status label and the prompt.
inline std::array<std::string, 25> expected_screen_frame(int data_port, const std::string& path)
{
    std::array<std::string, 25> rows{};
    rows[0] = " ► Utilitaire d'acquisition 512*256*256 greyscale  - version 2.02 - 08/99. ◄";
    rows[1] = at_column(10, "Adresse de base " + std::to_string(data_port) + " (DEC)");
    rows[2] = at_column(10, "Repertoire en cours : " + path);
    rows[20] = " status :";
    rows[23] = "► Commande :";
    return rows;
}

inline std::array<std::string, 25> expected_main_screen(int data_port = 768, const std::string& path = "C:/capture/")
{
    std::array<std::string, 25> rows = expected_screen_frame(data_port, path);
    rows[4] = at_column(5, "↔Visualisation 64 niveaux de gris (mode 13):");
    rows[5] = at_column(10, "-(G)el simple sur le moniteur de controle.");
    rows[6] = at_column(10, "-(M)onocoup (1 seule image).");
    rows[7] = at_column(10, "-(B)oucle (infinité d'images).");
    rows[9] = at_column(5, "↔(A)cquisition et sauvegarde sur disque de n images (pas de visu).");
    rows[11] = at_column(5, "↔Sauvegarde au format PCX:");
    rows[12] = at_column(10, "-(U)ne image - unique ou premiere de la serie.");
    rows[14] = at_column(5, "↔(C)onfiguration du logiciel.");
    rows[16] = at_column(5, "↔(Q)uitte le logiciel.");
    return rows;
}

// Compares every row except those listed, which the caller checks itself.
inline void expect_screen(const TestRig& rig, const std::array<std::string, 25>& rows,
                          std::initializer_list<int> except_rows = {})
{
    for (int y = 1; y <= 25; ++y) {
        if (std::find(except_rows.begin(), except_rows.end(), y) != except_rows.end()) {
            continue;
        }
        EXPECT_EQ(rig.text(y), rows[static_cast<std::size_t>(y - 1)]) << "row " << y;
    }
}

inline void expect_main_screen(const TestRig& rig, std::initializer_list<int> except_rows = {})
{
    expect_screen(rig, expected_main_screen(static_cast<std::int16_t>(rig.state.data_port), rig.state.the_path),
                  except_rows);
}

// What the message line holds from column 12, trailing blanks removed.
inline std::string message_line(const TestRig& rig)
{
    return rig.text(21).substr(std::string(" status :").size() + 2);
}

// A message that may run on from the message line into row 22, trailing blanks removed.
inline std::string message_lines(const TestRig& rig)
{
    std::string both = rig.row(21).substr(std::string(" status :").size() + 2) + rig.text(22);
    both.erase(both.find_last_not_of(' ') + 1);
    return both;
}
