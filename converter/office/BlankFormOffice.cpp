/*
 * Puts the blank-form cache in front of an Excel-style automation and of a LibreOffice runner. The
 * blank form is recognised by comparing samePathKey values; its conversion to .xlsx is looked up
 * in the cache first, and on a miss the wrapped object converts and the result is stored. Lookup,
 * conversion and storing happen under the cache's making() lock. The wrapped application or runner
 * and the cache are held by reference, so they must outlive these objects.
 */
#include "office/BlankFormOffice.h"

#include <filesystem>

#include "base/FileSystem.h"

namespace fs = std::filesystem;

namespace vetrano::office {

std::string samePathKey(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(base::toPath(path), ec), ec);
    // When links cannot be resolved, the key is the absolute path with its dots removed by text
    // alone: /a/b/../c.xls becomes /a/c.xls.
    return ec ? base::fromPath(fs::absolute(base::toPath(path)).lexically_normal()) : base::fromPath(resolved);
}

namespace {

// The blank form, opened only when the cache cannot serve what is asked of it.
class BlankWorkbook : public OfficeWorkbook {
public:
    BlankWorkbook(OfficeAutomation& automation, BlankFormCache& cache, std::string path)
        : automation_(automation), cache_(cache), path_(std::move(path)) {}

    void saveAs(const std::string& absolutePath, FileFormat format) override {
        if (format != FileFormat::Xlsx) {
            real().saveAs(absolutePath, format);
            return;
        }
        // Held through the save and the store, so a second worker waits and then finds the entry.
        // The mutex is not recursive: nothing called from here may lock making() again.
        std::lock_guard lock(cache_.making());
        if (cache_.copyTo(path_, absolutePath)) return;
        // A failed save throws past the store, so no entry is made from it.
        real().saveAs(absolutePath, format);
        cache_.store(path_, absolutePath);
    }

    void setPrintArea(std::string_view sheet, std::string_view range) override { real().setPrintArea(sheet, range); }

    void close() override {
        // After a cache hit there may be no real workbook, and then nothing to close.
        if (real_) real_->close();
    }

private:
    // Opens the form at the first call that needs it and reuses it afterwards, so a failure to
    // open surfaces from saveAs or setPrintArea, not from open().
    OfficeWorkbook& real() {
        if (!real_) real_ = automation_.open(path_);
        return *real_;
    }

    OfficeAutomation& automation_;
    BlankFormCache& cache_;
    std::string path_;
    std::unique_ptr<OfficeWorkbook> real_;
};

class BlankFormAutomation : public OfficeAutomation {
public:
    BlankFormAutomation(std::unique_ptr<OfficeAutomation> inner, BlankFormCache& cache, const std::string& blankForm)
        : inner_(std::move(inner)), cache_(cache), blankForm_(blankForm) {}

    void setDisplayAlerts(bool on) override { inner_->setDisplayAlerts(on); }

    std::unique_ptr<OfficeWorkbook> open(const std::string& absolutePath) override {
        if (blankForm_.empty() || samePathKey(absolutePath) != blankForm_) return inner_->open(absolutePath);
        // The workbook refers to the wrapped automation, so it must not be used after this object
        // is gone.
        return std::make_unique<BlankWorkbook>(*inner_, cache_, absolutePath);
    }

    void quit() override { inner_->quit(); }

private:
    std::unique_ptr<OfficeAutomation> inner_;
    BlankFormCache& cache_;
    std::string blankForm_;
};

}  // namespace

BlankFormOffice::BlankFormOffice(OfficeApplication& inner, BlankFormCache& cache, const std::string& blankForm)
    : inner_(inner), cache_(cache), blankForm_(samePathKey(blankForm)) {}

std::unique_ptr<OfficeAutomation> BlankFormOffice::obtain() {
    return std::make_unique<BlankFormAutomation>(inner_.obtain(), cache_, blankForm_);
}

BlankFormLibreOffice::BlankFormLibreOffice(LibreOfficeRunner& inner, BlankFormCache& cache,
                                           const std::string& blankForm)
    : inner_(inner), cache_(cache), blankForm_(samePathKey(blankForm)) {}

void BlankFormLibreOffice::convert(const std::string& input, FileFormat to,
                                   const std::optional<std::string>& outputFolder) {
    if (to != FileFormat::Xlsx || blankForm_.empty() || samePathKey(input) != blankForm_) {
        inner_.convert(input, to, outputFolder);
        return;
    }
    // Works out where the runner leaves its result, since a cached copy must land in the same
    // place: /in/form.xls gives form.xlsx in the current directory, or /out/form.xlsx with the
    // output folder /out.
    fs::path result = base::toPath(input).filename();
    result.replace_extension(".xlsx");
    if (outputFolder) result = base::toPath(*outputFolder) / result;
    const std::string destination = base::fromPath(fs::absolute(result));
    std::lock_guard lock(cache_.making());
    if (cache_.copyTo(input, destination)) return;
    inner_.convert(input, to, outputFolder);
    // A run can end without an exception and without a file; only a result that exists is stored.
    if (fs::exists(base::toPath(destination))) cache_.store(input, destination);
}

}  // namespace vetrano::office
