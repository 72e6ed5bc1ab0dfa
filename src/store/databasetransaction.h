#pragma once

// The transaction class lives in model, the lowest area that writes rows.
// This header stays only while the replayer still includes it by this name;
// it can go once that include is gone.
#include "model/databasetransaction.h"
