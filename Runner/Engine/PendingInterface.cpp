// C functions the library binds whose subsystems are not built yet: each answers as a system without
// the feature would, so that the library runs. A subsystem that lands its own function deletes it here.

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"

using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

extern "C" {


}  // extern "C"
