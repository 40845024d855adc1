// The floor under every reader of the Python benchmark: the statements that
// the library sends for a request, run through unixODBC on one connection
// with every row fetched into bound arrays, and nothing else (no grid, no
// vectors). Prints the seconds of running and fetching them (connect
// excluded) and the rows fetched.
//
//   python_bare_statements DSN STATEMENTS_FILE     (one statement a line)

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "scale/BareOdbc.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: python_bare_statements DSN STATEMENTS_FILE\n";
        return 2;
    }
    std::ifstream file(argv[2]);
    std::vector<std::string> statements;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) {
            statements.push_back(line);
        }
    }
    if (statements.empty()) {
        std::cerr << "python_bare_statements: no statements in " << argv[2] << "\n";
        return 2;
    }
    try {
        scale_bench::BareOdbc connection(argv[1]);
        const auto started = std::chrono::steady_clock::now();
        const std::int64_t rows = connection.Run(statements);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout.precision(6);
        std::cout << std::fixed << "seconds " << seconds << "\nrows " << rows << "\n";
    } catch (const std::exception& error) {
        std::cerr << "python_bare_statements: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
