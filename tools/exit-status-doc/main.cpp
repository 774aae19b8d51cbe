// qx-exit-status-doc TEMPLATE OUT: copies TEMPLATE to OUT with the line "@EXIT_STATUS@"
// replaced by the program's exit status table in scdoc's form, so that the manual page
// shows the table the program returns.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/exit_status.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qx-exit-status-doc TEMPLATE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "qx-exit-status-doc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream table;
    for (const qx::ExitStatusRow& row : qx::kExitStatusTable)
        table << '*' << qx::ToInt(row.status) << "*\n\t" << row.meaning << ".\n\n";

    std::ostringstream out;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
        if (line == "@EXIT_STATUS@") {
            out << table.str();
            placed = true;
        } else {
            out << line << '\n';
        }
    }
    if (!placed) {
        std::fprintf(stderr, "qx-exit-status-doc: %s has no @EXIT_STATUS@ line\n", argv[1]);
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "qx-exit-status-doc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
