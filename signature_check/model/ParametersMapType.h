#pragma once

// The parameter-map form of the model types: fixed wide keys to wide values
// (nvs::ParametersMap), with the helpers that read and write it.
#include "ParametersMap.h"
