#include "machine/work_report.hpp"

namespace machine {

WorkReport& no_work_report()
{
    static WorkReport nothing;  // keeps no state: every call does nothing
    return nothing;
}

}  // namespace machine
