// palvue-check-pictures FOLDER: reads the pictures a palvue run listed in FOLDER/steps.tsv and checks
// that each is a PNG of the window's size at its scale, as listed, and not of one colour. Quiet when all
// hold; else prints what is wrong and exits 1, or 2 when the list is missing or empty.
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <cairo.h>

namespace {

// What is wrong with one picture, or "" when nothing is.
std::string problemOf(const std::string& path, long width, long height) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::string problem;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        problem = "not a readable PNG";
    } else if (cairo_image_surface_get_width(surface) != width ||
               cairo_image_surface_get_height(surface) != height) {
        problem = "is " + std::to_string(cairo_image_surface_get_width(surface)) + "x" +
                  std::to_string(cairo_image_surface_get_height(surface)) + " pixels, the window " +
                  std::to_string(width) + "x" + std::to_string(height);
    } else {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        auto pixel = [&](long x, long y) {
            return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        };
        std::uint32_t first = pixel(0, 0);
        bool oneColour = true;
        for (long y = 0; y < height && oneColour; ++y) {
            for (long x = 0; x < width; ++x) {
                if (pixel(x, y) != first) {
                    oneColour = false;
                    break;
                }
            }
        }
        if (oneColour) {
            problem = "is all one colour";
        }
    }
    cairo_surface_destroy(surface);
    return problem;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: palvue-check-pictures FOLDER\n";
        return 2;
    }
    std::string folder = argv[1];
    std::ifstream steps(folder + "/steps.tsv");
    std::string line;
    int pictures = 0;
    int wrong = 0;
    while (std::getline(steps, line)) {
        std::istringstream fields(line);
        std::string file;
        std::string number;
        double width = 0;
        double height = 0;
        double scale = 0;
        std::getline(fields, file, '\t');
        std::getline(fields, number, '\t');
        fields >> width >> height >> scale;
        ++pictures;
        if (file.empty() || file.find('/') != std::string::npos || width <= 0 || height <= 0 || scale <= 0) {
            std::cerr << "check-pictures: a bad line in steps.tsv: " << line << "\n";
            ++wrong;
            continue;
        }
        std::string problem =
            problemOf(folder + "/" + file, std::lround(width * scale), std::lround(height * scale));
        if (!problem.empty()) {
            std::cerr << "check-pictures: " << file << " (line " << number << ") " << problem << "\n";
            ++wrong;
        }
    }
    if (pictures == 0) {
        std::cerr << "check-pictures: no pictures listed in " << folder << "/steps.tsv\n";
        return 2;
    }
    return wrong ? 1 : 0;
}
