#include "core/process_table.hpp"

namespace kivrana {

ProcessTable ProcessTable::take() { return {}; }

}  // namespace kivrana
