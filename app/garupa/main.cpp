/*
 * Turns the command line into options and either prints the usage text or runs one session, whose
 * result becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/garupa/Options.h"
#include "app/garupa/Session.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    garupa::ParseResult parsed = garupa::parseOptions(args);
    // Checked before help, so a parse error returns 2 even if help was also set.
    if (!parsed.error.empty()) {
        std::cerr << "garupa: " << parsed.error << "\n" << garupa::usageText();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << garupa::usageText();
        return 0;
    }
    return garupa::runSession(parsed.options);
}
