// Other systems have no call to size a pipe; theirs keep their capacity.
#include "platform/pipe.hpp"

namespace nubo {

void widen_pipe(int, int) {}

}  // namespace nubo
