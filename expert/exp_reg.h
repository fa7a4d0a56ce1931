#pragma once

namespace exp_reg {

// Gives the host the package's one expert.
void Register();

} // namespace exp_reg
