#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/HeadlessApp.h"

int main(int argc, char** argv) {
    app::Arguments arguments;
    try {
        arguments = app::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const app::ArgumentError& error) {
        std::cerr << "ovandrel: " << error.what() << "\n\n" << app::Usage();
        return 2;
    }
    if (arguments.Help) {
        std::cout << app::Usage();
        return 0;
    }

    std::cout << "Ovandrel: the windowed game is not built yet. Running the headless demo instead:\n"
                 "a race of task-library flows on the engine's simulated clock.\n\n";
    try {
        return app::RunHeadless(arguments, std::cout);
    } catch (const std::exception& error) {
        std::cerr << "ovandrel: " << error.what() << '\n';
        return 1;
    }
}
