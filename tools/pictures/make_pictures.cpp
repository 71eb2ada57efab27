// Draws the two picture files that tilepair and picdial read from their
// current folder: make_pictures FOLDER writes FOLDER/CELLS12.bmp and
// FOLDER/number.bmp.
#include <cstdio>
#include <filesystem>

#include "bmp24.h"
#include "cells.h"
#include "numbers.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const auto& [name, canvas] : { std::pair { "CELLS12.bmp", pictures::draw_cells() },
             std::pair { "number.bmp", pictures::draw_numbers() } }) {
        if (!pictures::write_bmp24(canvas, folder / name)) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
