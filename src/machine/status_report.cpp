#include "machine/status_report.hpp"

namespace machine {

StatusReport& no_status_report()
{
    static StatusReport nothing;  // keeps no state: every call does nothing
    return nothing;
}

}  // namespace machine
