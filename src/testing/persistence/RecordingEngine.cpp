/*
 * Puts a recording layer over the Firebird engine, so that tests can see which statements ran.
 * Once InstallRecordingEngine has set the factory, each query it creates is a wrapper that
 * forwards to a real Firebird query and notes its SQL text just before Open or ExecSQL. The texts
 * go to one log shared by the whole process, which tests search by prefix or by part.
 */
#include "testing/persistence/RecordingEngine.h"

#include "kerncore/KernInterfaced.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"

namespace kalmor::fbtest {

std::vector<std::string> StatementLog::Starting(const std::string& prefix) const {
    std::vector<std::string> result;
    // Searching backwards from position 0 can match only at the start: "SELECT" finds "SELECT A"
    // but not " SELECT A".
    for (const auto& t : texts)
        if (t.rfind(prefix, 0) == 0) result.push_back(t);
    return result;
}

std::vector<std::string> StatementLog::Holding(const std::string& part) const {
    std::vector<std::string> result;
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) result.push_back(t);
    return result;
}

StatementLog& RecordedStatements() {
    // Built on first use and kept until the process ends, so all wrappers write to the same log.
    static StatementLog log;
    return log;
}

namespace {

std::string JoinSql(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Newlines go only between lines: {"SELECT A", "FROM T"} becomes "SELECT A\nFROM T", and
        // no lines give an empty text.
        if (i > 0) text += "\n";
        text += lines[i];
    }
    return text;
}

// A Firebird query that records its statement text when it runs.
class RecordingQuery : public TKernDataSetComponent, public TKernNonRefCountedObject, public IKernQuery {
    KERN_CLASS(RecordingQuery, TKernNonRefCountedObject)
public:
    explicit RecordingQuery(IKernQuery* inner) : q_(inner) {}
    // The wrapper owns the inner query and deletes it through its data set component.
    ~RecordingQuery() override { delete q_->GetDataSet(); }
    IInterface* QueryInterface(const InterfaceId& iid) override {
        // Both interfaces answer with the wrapper, not the inner query, so a caller cannot get
        // past the recording.
        if (iid == IID_IKernQuery) return static_cast<IKernQuery*>(this);
        if (iid == IID_IKernDataSet) return static_cast<IKernDataSet*>(this);
        return TKernNonRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    void Close() override { q_->Close(); }

    void Append() override { q_->Append(); }
    TKernField& FieldByName(const std::string& n) override { return q_->FieldByName(n); }
    TKernField* FindField(const std::string& n) override { return q_->FindField(n); }
    void First() override { q_->First(); }
    TKernDataSetComponent* GetDataSet() override { return this; }
    bool Eof() override { return q_->Eof(); }
    TKernFieldDefs& GetFieldDefs() override { return q_->GetFieldDefs(); }
    TKernFields& GetFields() override { return q_->GetFields(); }
    Variant GetFieldValue(const std::string& n) override { return q_->GetFieldValue(n); }
    void Next() override { q_->Next(); }
    void Open() override {
        // Recording comes first, so a statement that fails is in the log too.
        Record();
        q_->Open();
    }
    void Edit() override { q_->Edit(); }
    void Post() override { q_->Post(); }
    void SetFieldValue(const std::string& n, const Variant& v) override { q_->SetFieldValue(n, v); }
    // Callers edit the inner query's own lines; Record reads them at run time and so sees the
    // final text.
    std::vector<std::string>& GetSQL() override { return q_->GetSQL(); }
    InterfacePtr<IKernParameter> GetParam(int32_t i) override { return q_->GetParam(i); }
    void ExecSQL() override {
        Record();
        q_->ExecSQL();
    }
    void Prepare() override { q_->Prepare(); }
    void LinkToDatabase(IKernDataBase* db) override { q_->LinkToDatabase(db); }
    InterfacePtr<IKernParameter> ParamByName(const std::string& n) override { return q_->ParamByName(n); }
    int32_t GetParamCount() override { return q_->GetParamCount(); }
    // Hands over the wrapper itself, not q_, so a query that is reused still records.
    void ReturnToPool() override { ReturnQueryToPool(this); }

private:
    void Record() {
        const std::string text = JoinSql(q_->GetSQL());
        RecordedStatements().texts.push_back(text);
        // The hook runs after the text is logged and before the statement executes; if it throws,
        // the statement does not run.
        if (RecordedStatements().beforeRun) RecordedStatements().beforeRun(text);
    }
    IKernQuery* q_;
};

class RecordingFactory : public TKernDbObjectFactory {
    KERN_CLASS(RecordingFactory, TKernDbObjectFactory)
public:
    IKernQuery* CreateQuery() override { return new RecordingQuery(TKernFIBObjectFactory::Instance()->CreateQuery()); }
    IKernTable* CreateTable() override { return TKernFIBObjectFactory::Instance()->CreateTable(); }
    IKernDataBase* CreateDatabase(const std::string& name) override {
        return TKernFIBObjectFactory::Instance()->CreateDatabase(name);
    }
    IKernDataBase* FindDatabase(const std::string& name) override {
        return TKernFIBObjectFactory::Instance()->FindDatabase(name);
    }
};

}  // namespace

void InstallRecordingEngine() {
    // Static, because the installed pointer must stay valid after this function returns.
    static RecordingFactory factory;
    SetInstalledDbObjectFactory(&factory);
    RecordedStatements().Clear();
}

}  // namespace kalmor::fbtest
