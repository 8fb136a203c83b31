// Standard input, output and error that were closed when the program started: the next
// file opened would take their number, and whatever was written to the stream would land
// in that file (the records, say). Each is opened on /dev/null first.
#pragma once

namespace app {

struct ClosedAtStart {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null on descriptors 0, 1 and 2 where they are closed; says which were.
ClosedAtStart open_closed_standard_descriptors();

}  // namespace app
