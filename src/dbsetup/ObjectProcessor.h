#pragma once
// Two tools of the upgrade steps:
// - TObjectProcessor runs an operation over the objects of one class that
//   an SQL condition selects, without loading them all at once: it reads
//   their ids first, then fetches each batch of BatchSize objects in one
//   request, processes it and saves once per batch. Objects it fetched
//   itself leave memory again after their batch is saved (unless changed
//   since), so that a long run holds one batch at a time.
// - TVorgabenAppender appends rows of the class BearbeiterVorgabe straight
//   to the tables of a connection, outside the object space (a conversion
//   preparing its source database). Each row's id is reserved from the
//   database's id generator (KERN_ID) before the row is written, so that
//   nothing else that takes ids on that database, in this process or
//   another, is ever handed one of them.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Interface.h"
#include "base/Variant.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class IKernDataBase;
class IKernTable;
class TKernObject;
class TKernObjectIDList;

class TObjectProcessor {
public:
    TObjectProcessor();
    virtual ~TObjectProcessor();
    TObjectProcessor(const TObjectProcessor&) = delete;
    TObjectProcessor& operator=(const TObjectProcessor&) = delete;

    // Makes a processor of the class, gives it the condition and processes.
    template <class Processor>
    static void Run(const std::string& condition) {
        Processor processor;
        processor.Condition = condition;
        processor.Process();
    }

    // Fills IdList with the ids of the objects of ObjectClass that the
    // condition selects; a second call raises "TObjectProcessor.LoadIDs: ID
    // List already loaded.".
    void LoadIDs();
    // ProcessObject on every selected object, batch by batch (LoadIDs
    // first unless loaded); the pending changes are saved after each batch.
    // Errors are not caught: earlier batches stay saved.
    void Process();

    std::unique_ptr<TKernObjectIDList> IdList;
    int32_t BatchSize = 200;
    std::string Condition;
    bool Loaded = false;

protected:
    virtual void ProcessObject(TKernObject* object) = 0;
    // The business class whose objects are processed.
    virtual TClass ObjectClass() const = 0;
};

// Reads each open service's WertExt and MinutenExt, so that the object
// space derives them.
class TOffeneLeistungenProcessor : public TObjectProcessor {
protected:
    void ProcessObject(TKernObject* object) override;
    TClass ObjectClass() const override;
};

// verrTotal := LeistSpesenExtMitMWST + VorschussBetrag + VorschussMWST -
// VorschussEffektivMitMWST of each invoice; reads TotalRabattBetrag.
class TRechnungenProcessor : public TObjectProcessor {
protected:
    void ProcessObject(TKernObject* object) override;
    TClass ObjectClass() const override;
};

class TVorgabenAppender {
public:
    // The type number of BearbeiterVorgabe.
    static constexpr int32_t kVorgabeType = 342;

    // Opens the tables BEARBEITERVORGABE and BUSINESSCLASSESROOT of the
    // connection.
    explicit TVorgabenAppender(IKernDataBase* connection);
    // Closes the tables.
    ~TVorgabenAppender();
    TVorgabenAppender(const TVorgabenAppender&) = delete;
    TVorgabenAppender& operator=(const TVorgabenAppender&) = delete;

    // Reserves the next id and starts a row of that id in both tables
    // (KERN_TYPE 342, ISMONTH 0); answers the id.
    int32_t Append();
    // One field of the new BEARBEITERVORGABE row.
    void SetValue(const std::string& field, const Variant& value);
    // Posts the new rows, BEARBEITERVORGABE first.
    void Post();

private:
    int32_t ReserveId();

    InterfacePtr<IKernDataBase> Connection;
    IKernTable* VorgabeTable = nullptr;
    IKernTable* RootTable = nullptr;
};

}  // namespace kalmor
