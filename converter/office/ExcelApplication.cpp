/*
 * Drives Excel through late-bound COM calls. ExcelApplication joins the thread to COM and creates
 * the application object; ExcelAutomation opens workbooks from it, and ExcelWorkbook saves, sets
 * the print area and closes. Their calls go through invoke(), which turns a failed HRESULT into an
 * OfficeError carrying the operation and path. Dispatch and Variant own the references and values,
 * so an exception on the way releases them. Automation objects and workbooks must be gone before
 * the ExcelApplication that initialised COM on the thread is destroyed.
 */
#include "office/ExcelApplication.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

namespace vetrano::office {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures. The length is passed explicitly, so the size counts no
    // terminator and fits the string exactly.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
    return result;
}

std::string narrow(const wchar_t* text) {
    if (!text || !*text) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as input length the size includes the terminator: "ab" measures 3 and the string
    // gets 2. The second call's final zero falls on the string's own terminator.
    std::string result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

// Prefers the text the called object supplied; otherwise uses the system's message with the code
// behind it, as in "Access is denied. (0x80070005)", or the code alone when the system has no
// message.
std::string describe(HRESULT hr, const EXCEPINFO* exception) {
    if (exception && exception->bstrDescription) return narrow(exception->bstrDescription);
    wchar_t* message = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text, hence the cast of the pointer's address
    // and the LocalFree below. IGNORE_INSERTS keeps placeholders from being filled from arguments
    // that are not passed.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = message ? narrow(message) : std::string();
    if (message) LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    char code[16];
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
    return text.empty() ? code : text + " (" + code + ")";
}

// An owned IDispatch reference.
class Dispatch {
public:
    Dispatch() = default;
    // Takes over the caller's reference without AddRef; the caller must not release it as well.
    explicit Dispatch(IDispatch* object) : object_(object) {}
    Dispatch(Dispatch&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Dispatch& operator=(Dispatch&& other) noexcept {
        if (this != &other) {
            // The old reference is released before the new one is taken; the self-check keeps a
            // self-move from releasing the object it should keep.
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ~Dispatch() { reset(); }
    void reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }
    IDispatch* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    IDispatch* object_ = nullptr;
};

// An owned VARIANT.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    // Delegating to the default constructor runs VariantInit first, so VariantClear in the
    // destructor meets a valid value.
    explicit Variant(const std::string& text) : Variant() {
        value_.vt = VT_BSTR;
        value_.bstrVal = SysAllocString(wide(text).c_str());
    }
    explicit Variant(bool flag) : Variant() {
        value_.vt = VT_BOOL;
        // Automation's true is VARIANT_TRUE, which is -1, not 1.
        value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    }
    explicit Variant(int number) : Variant() {
        value_.vt = VT_I4;
        value_.lVal = number;
    }
    // A bitwise copy would make two owners of one string or object, and both would free it.
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT* get() { return &value_; }
    // The object the variant holds; the variant gives up its reference.
    Dispatch takeObject() {
        if (value_.vt != VT_DISPATCH || !value_.pdispVal) return Dispatch();
        IDispatch* object = value_.pdispVal;
        // Marked empty so that the destructor does not release the reference now owned by the
        // returned Dispatch.
        value_.vt = VT_EMPTY;
        value_.pdispVal = nullptr;
        return Dispatch(object);
    }

private:
    VARIANT value_;
};

// One late-bound call: the member is looked up by name each time, as a
// script would, so no Excel type library is needed to build.
void invoke(const Dispatch& object, WORD kind, const wchar_t* member, std::vector<Variant*> arguments,
            Variant* result, Operation operation, const std::string& path) {
    // Also catches use after close() or quit(), which leave the reference empty.
    if (!object) throw OfficeError(operation, path, "no automation object");
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    HRESULT hr = object.get()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) throw OfficeError(operation, path, narrow(member) + ": " + describe(hr, nullptr));

    // IDispatch takes the arguments last to first.
    std::vector<VARIANT> reversed;
    // These are shallow copies: the Variant objects keep ownership, so the vector must not clear
    // them. For SaveAs, {name, code} becomes {code, name}.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(*(*it)->get());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (kind == DISPATCH_PROPERTYPUT) {
        // A property put must pass its new value as an argument named DISPID_PROPERTYPUT; without
        // it the call is refused.
        parameters.rgdispidNamedArgs = &putId;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    UINT badArgument = 0;
    hr = object.get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result ? result->get() : nullptr,
                              &exception, &badArgument);
    // The reason is copied out before the strings it may come from are freed. The exception record
    // is consulted only for DISP_E_EXCEPTION, the code that says it was filled in.
    const std::string reason = FAILED(hr) ? describe(hr, hr == DISP_E_EXCEPTION ? &exception : nullptr) : std::string();
    // The caller owns these strings, on success as well as failure; SysFreeString accepts null.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr)) throw OfficeError(operation, path, narrow(member) + ": " + reason);
}

Dispatch getObject(const Dispatch& object, const wchar_t* member, std::vector<Variant*> arguments,
                   Operation operation, const std::string& path) {
    Variant result;
    // Both flags are given because, to a late-bound caller, a member such as Worksheets may be a
    // property with arguments or a method.
    invoke(object, DISPATCH_PROPERTYGET | DISPATCH_METHOD, member, std::move(arguments), &result, operation, path);
    Dispatch taken = result.takeObject();
    // A call can succeed and still return something other than an object; stopping here keeps the
    // later calls from working on an empty reference.
    if (!taken) throw OfficeError(operation, path, narrow(member) + ": no object returned");
    return taken;
}

class ExcelWorkbook : public OfficeWorkbook {
public:
    ExcelWorkbook(Dispatch workbook, std::string path) : workbook_(std::move(workbook)), path_(std::move(path)) {}

    void saveAs(const std::string& absolutePath, FileFormat format) override {
        Variant name(absolutePath);
        // The enum's number is sent as Excel's own file format code, so the values of FileFormat
        // must match Excel's.
        Variant code(static_cast<int>(format));
        invoke(workbook_, DISPATCH_METHOD, L"SaveAs", {&name, &code}, nullptr, Operation::SaveAs, absolutePath);
    }

    void setPrintArea(std::string_view sheet, std::string_view range) override {
        Variant sheetName{std::string(sheet)};
        // Worksheets is indexed by sheet name, and the area is set on that sheet's PageSetup. An
        // unknown sheet fails here, before anything is changed.
        Dispatch worksheet = getObject(workbook_, L"Worksheets", {&sheetName}, Operation::PrintArea, path_);
        Dispatch pageSetup = getObject(worksheet, L"PageSetup", {}, Operation::PrintArea, path_);
        Variant area{std::string(range)};
        invoke(pageSetup, DISPATCH_PROPERTYPUT, L"PrintArea", {&area}, nullptr, Operation::PrintArea, path_);
    }

    void close() override {
        invoke(workbook_, DISPATCH_METHOD, L"Close", {}, nullptr, Operation::Close, path_);
        // Reached only when Close succeeds; after a failure the reference stays until the
        // destructor and close() can be tried again.
        workbook_.reset();
    }

private:
    Dispatch workbook_;
    std::string path_;
};

class ExcelAutomation : public OfficeAutomation {
public:
    explicit ExcelAutomation(Dispatch application) : application_(std::move(application)) {}

    void setDisplayAlerts(bool on) override {
        Variant value(on);
        invoke(application_, DISPATCH_PROPERTYPUT, L"DisplayAlerts", {&value}, nullptr, Operation::DisplayAlerts, {});
    }

    std::unique_ptr<OfficeWorkbook> open(const std::string& absolutePath) override {
        // The Workbooks collection is needed only for this call, and its reference is released on
        // return.
        Dispatch workbooks = getObject(application_, L"Workbooks", {}, Operation::Open, absolutePath);
        Variant name(absolutePath);
        Dispatch workbook = getObject(workbooks, L"Open", {&name}, Operation::Open, absolutePath);
        return std::make_unique<ExcelWorkbook>(std::move(workbook), absolutePath);
    }

    void quit() override {
        invoke(application_, DISPATCH_METHOD, L"Quit", {}, nullptr, Operation::Quit, {});
        // Released right after Quit, since a reference still held can keep the Excel process
        // running.
        application_.reset();
    }

private:
    Dispatch application_;
};

}  // namespace

ExcelApplication::ExcelApplication() {
    // The converter's one thread is a single-threaded apartment, as Excel's
    // automation expects; a thread already initialised otherwise is used as is.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, for a thread already initialised the same way, counts as success and also needs its
    // own CoUninitialize. A thread in another mode gives a failure, and then there is nothing to
    // undo.
    uninitialize_ = SUCCEEDED(hr);
}

ExcelApplication::~ExcelApplication() {
    if (uninitialize_) CoUninitialize();
}

std::unique_ptr<OfficeAutomation> ExcelApplication::obtain() {
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(L"Excel.Application", &clsid);
    if (FAILED(hr)) throw OfficeError(Operation::Obtain, {}, "Excel.Application: " + describe(hr, nullptr));
    IDispatch* application = nullptr;
    // Excel is asked for as a separate process, not as a library loaded into this one.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&application));
    if (FAILED(hr) || !application)
        throw OfficeError(Operation::Obtain, {}, "Excel.Application: " + describe(hr, nullptr));
    return std::make_unique<ExcelAutomation>(Dispatch(application));
}

}  // namespace vetrano::office
