/*
 * Turns the command line into one of four runs and the outcome into an exit status. The modes are
 * tested in a fixed order, so the demo wins over autoplay, autoplay over headless, and the window
 * is the default. Argument errors give status 2, other standard exceptions 1.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Autoplay.h"
#include "app/HeadlessApp.h"
#include "app/Product.h"
#include "app/Program.h"
#include "app/WindowedApp.h"

int main(int argc, char** argv) {
    app::SinceProcessStart();  // notes the start when the system keeps no record of it
    app::DescribeProduct();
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

    try {
        if (arguments.Demo) {
            std::cout << "Running the headless demo: a race of task-library flows on the engine's simulated clock.\n\n";
            return app::RunHeadless(arguments, std::cout);
        }
        if (arguments.Autoplay) return app::RunAutoplay(arguments, std::cout);
        if (arguments.Headless) return app::RunProgram(arguments, std::cout);
        return app::RunWindowed(arguments, std::cout);
    } catch (const app::ArgumentError& error) {
        std::cerr << "ovandrel: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "ovandrel: " << error.what() << '\n';
        return 1;
    }
}
