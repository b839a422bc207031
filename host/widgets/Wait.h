#pragma once
// The host's other wait window; the same window as WaitRendering.
#include "host/widgets/WaitRendering.h"

class Wait : public WaitRendering {
public:
    using WaitRendering::WaitRendering;
};
