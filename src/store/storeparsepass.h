#pragma once

#include "feed/parsepass.h"
#include "model/databasetransaction.h"

namespace vantrel {

// One parse pass as one transaction on the decoding thread's connection: the
// rows the record handlers write during the pass commit together, or not at all.
class StoreParsePass : public ParsePass
{
public:
    explicit StoreParsePass(const QSqlDatabase &db)
        : m_transaction(db)
    { }
    void commit() override { m_transaction.commit(); }

private:
    DatabaseTransaction m_transaction;
};

} // namespace vantrel
