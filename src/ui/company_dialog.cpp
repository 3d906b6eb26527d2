/*
 * Lets a company administrator sign in to the team server and then manage technicians, branches,
 * sites, the company log and laptop sync figures on five tabs. The constructor builds the sign-in
 * row, the tabs (disabled until sign-in) and a status line, and wires the buttons to slots and the
 * worker's signals to the Show methods. Every change goes through Act, which hands a lambda to the
 * worker and asks for the log again. The worker's answers refill the tables through Fill, and
 * Enable then recomputes which buttons fit the current selection. data_ holds the last loaded
 * company data that ChosenTechnician and BranchNames read.
 */
#include "ui/company_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include "sites/utc_time.h"
#include "ui/dialog_widgets.h"
#include "ui/technician_form.h"

namespace zarvex {

namespace {

// Reads the team layer's std::string values as UTF-8 text.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Times as the administrator reads them: this computer's, to the second.
QString Local(const std::string& utc) { return utc.empty() ? QString() : Q(sites::LocalText(utc)); }

// The object name matters: Enable finds the technician, branch and site buttons again with
// findChild by exactly these names.
QPushButton* Button(const QString& text, const char* name) { return NamedButton(text, name); }

// Word wrap is off so each row stays one line high however long a value is.
QTableWidget* Table(const char* name, const QStringList& headers) {
  QTableWidget* table = RowTable(name, headers);
  table->setWordWrap(false);
  table->resizeColumnsToContents();  // the headers whole before the first answer
  return table;
}

// Fills `table` keeping the row that was chosen, by its first column.
void Fill(QTableWidget* table, const std::vector<QStringList>& rows, const std::vector<bool>& faded = {}) {
  // The key of the chosen row is read before the table is rebuilt, because setItem replaces the
  // items it came from; it is empty when no row is current or its first cell is missing.
  const QString chosen = table->currentRow() >= 0 && table->item(table->currentRow(), 0)
                             ? table->item(table->currentRow(), 0)->text()
                             : QString();
  // Sorting is turned off so each setItem lands in row r instead of being moved while the table
  // fills; it is not turned back on here.
  table->setSortingEnabled(false);
  table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < table->rowCount(); ++r) {
    // Values beyond the table's columns are dropped.
    for (int c = 0; c < table->columnCount() && c < rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(rows[r][c]);
      // `faded` may be shorter than `rows`; rows past its end keep the normal colour. Removed
      // technicians and laptops of inactive technicians are the rows shown in gray.
      if (r < static_cast<int>(faded.size()) && faded[r]) item->setForeground(Qt::gray);
      table->setItem(r, c, item);
    }
    // The old choice is found again by first-column text, not by position: if "ivanov" was row 3
    // and is row 2 after a reload, row 2 becomes current. With duplicate keys the last match wins.
    if (!chosen.isEmpty() && rows[r][0] == chosen) table->setCurrentCell(r, 0);
  }
  table->resizeColumnsToContents();
}

// The table gets stretch 1 so it takes all spare height. The optional `above` layout holds
// filters, and the buttons sit left-aligned in one row below.
QWidget* Page(QWidget* table, const std::vector<QWidget*>& buttons, QLayout* above = nullptr) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  if (above) layout->addLayout(above);
  layout->addWidget(table, 1);
  auto* row = new QHBoxLayout;
  for (QWidget* b : buttons) row->addWidget(b);
  row->addStretch(1);
  layout->addLayout(row);
  return page;
}

}  // namespace

// address_ keeps this laptop's server address; SignIn copies it and swaps in the administrator's
// login for each attempt.
TCompanyDialog::TCompanyDialog(const team::TServerAddress& address, const QString& login, QWidget* parent)
    : QDialog(parent), address_(address) {
  setObjectName(QStringLiteral("CompanyDialog"));
  setWindowTitle(QStringLiteral("Компания"));
  auto* layout = new QVBoxLayout(this);

  // The whole sign-in row is one widget so ShowSignedIn can hide it at once.
  signInRow_ = new QWidget;
  auto* signIn = new QHBoxLayout(signInRow_);
  signIn->setContentsMargins(0, 0, 0, 0);
  login_ = new QLineEdit(login);
  login_->setObjectName(QStringLiteral("EditCompanyLogin"));
  password_ = new QLineEdit;
  password_->setObjectName(QStringLiteral("EditCompanyPassword"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setPlaceholderText(QStringLiteral("пусто: уже сохранён"));
  signIn_ = Button(QStringLiteral("Войти"), "ButtonCompanySignIn");
  signIn->addWidget(new QLabel(QStringLiteral("Администратор компании:")));
  signIn->addWidget(login_, 1);
  signIn->addWidget(new QLabel(QStringLiteral("Пароль:")));
  signIn->addWidget(password_, 1);
  signIn->addWidget(signIn_);
  layout->addWidget(signInRow_);

  pages_ = new QTabWidget;
  pages_->setObjectName(QStringLiteral("TabsCompany"));
  // The Build functions set the table and combo members that Enable, ShowData and AskLog use, so
  // they must run before Enable at the end of the constructor.
  pages_->addTab(BuildTechnicians(), QStringLiteral("Техники"));
  pages_->addTab(BuildBranches(), QStringLiteral("Филиалы"));
  pages_->addTab(BuildSites(), QStringLiteral("Объекты"));
  pages_->addTab(BuildLog(), QStringLiteral("Журнал"));
  pages_->addTab(BuildLaptops(), QStringLiteral("Ноутбуки"));
  // Nothing on the tabs can be used until ShowSignedIn enables them.
  pages_->setEnabled(false);
  layout->addWidget(pages_, 1);

  auto* bottom = new QHBoxLayout;
  status_ = new QLabel(QStringLiteral("Сервер %1:%2/%3: войдите как администратор компании")
                           .arg(Q(address.host), Q(address.port), Q(address.database)));
  status_->setObjectName(QStringLiteral("LabelCompanyStatus"));
  status_->setWordWrap(true);
  auto* refresh = Button(QStringLiteral("Обновить"), "ButtonCompanyRefresh");
  auto* close = Button(QStringLiteral("Закрыть"), "ButtonCompanyClose");
  bottom->addWidget(status_, 1);
  bottom->addWidget(refresh);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  resize(1100, 640);

  connect(signIn_, &QPushButton::clicked, this, &TCompanyDialog::SignIn);
  // Enter in the password field also signs in; SignIn ignores a second call once signed in.
  connect(password_, &QLineEdit::returnPressed, this, &TCompanyDialog::SignIn);
  // Refresh does nothing before sign-in; after it, it reloads the company data and the log with
  // the current filters.
  connect(refresh, &QPushButton::clicked, this, [this] {
    if (!signedIn_) return;
    worker_.Load();
    AskLog();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // The sign-in button is enabled again on either answer. Only a success opens the pages, tells
  // the owner the login and starts the first loads.
  connect(&worker_, &TCompanyWorker::SignedIn, this, [this](bool ok, const QString& text) {
    signIn_->setEnabled(true);
    Tell(ok, text);
    if (!ok) return;
    ShowSignedIn();
    emit AdministratorSignedIn(login_->text().trimmed());
    worker_.Load();
    AskLog();
  });
  connect(&worker_, &TCompanyWorker::Loaded, this, &TCompanyDialog::ShowData);
  connect(&worker_, &TCompanyWorker::LogLoaded, this, &TCompanyDialog::ShowLog);
  connect(&worker_, &TCompanyWorker::Told, this, &TCompanyDialog::Tell);
  // At this point every table is empty, so all selection-bound buttons start disabled; the add
  // buttons are never disabled.
  Enable();
}

QWidget* TCompanyDialog::BuildTechnicians() {
  // Column 0 is the login: ChosenTechnician and Fill's reselection both key on it.
  technicians_ = Table("TableTechnicians", {QStringLiteral("Вход"), QStringLiteral("Филиал"), QStringLiteral("Роль"),
                                            QStringLiteral("Коды"), QStringLiteral("Активен"),
                                            QStringLiteral("Последняя синхронизация"), QStringLiteral("Ноутбуки")});
  auto* add = Button(QStringLiteral("Добавить…"), "ButtonAddTechnician");
  auto* change = Button(QStringLiteral("Изменить…"), "ButtonChangeTechnician");
  auto* password = Button(QStringLiteral("Новый пароль…"), "ButtonTechnicianPassword");
  auto* remove = Button(QStringLiteral("Удалить"), "ButtonRemoveTechnician");
  connect(add, &QPushButton::clicked, this, &TCompanyDialog::AddTechnician);
  connect(change, &QPushButton::clicked, this, &TCompanyDialog::ChangeTechnician);
  connect(password, &QPushButton::clicked, this, &TCompanyDialog::NewPassword);
  connect(remove, &QPushButton::clicked, this, &TCompanyDialog::RemoveTechnician);
  // Each selection change re-runs Enable so the buttons follow the chosen row.
  connect(technicians_, &QTableWidget::itemSelectionChanged, this, &TCompanyDialog::Enable);
  return Page(technicians_, {add, change, password, remove});
}

QWidget* TCompanyDialog::BuildBranches() {
  // Enable allows "Удалить пустой" only when columns 1 and 2 read exactly "0".
  branches_ = Table("TableBranches", {QStringLiteral("Филиал"), QStringLiteral("Техников"), QStringLiteral("Объектов")});
  auto* add = Button(QStringLiteral("Добавить…"), "ButtonAddBranch");
  auto* rename = Button(QStringLiteral("Переименовать…"), "ButtonRenameBranch");
  auto* remove = Button(QStringLiteral("Удалить пустой"), "ButtonRemoveBranch");
  connect(add, &QPushButton::clicked, this, &TCompanyDialog::AddBranch);
  connect(rename, &QPushButton::clicked, this, &TCompanyDialog::RenameBranch);
  connect(remove, &QPushButton::clicked, this, &TCompanyDialog::RemoveBranch);
  connect(branches_, &QTableWidget::itemSelectionChanged, this, &TCompanyDialog::Enable);
  return Page(branches_, {add, rename, remove});
}

QWidget* TCompanyDialog::BuildSites() {
  // Column 6 holds the site's code, which MoveSite sends to the server; column 2, its branch, is
  // compared with the target before moving.
  sites_ = Table("TableCompanySites", {QStringLiteral("Объект"), QStringLiteral("Адрес"), QStringLiteral("Филиал"),
                                       QStringLiteral("Последнее изменение"), QStringLiteral("Кем"),
                                       QStringLiteral("Последняя синхронизация"), QStringLiteral("Код объекта")});
  // The target branch for a move, refilled from BranchNames in ShowData without an "все" entry.
  moveTo_ = new QComboBox;
  moveTo_->setObjectName(QStringLiteral("ComboMoveToBranch"));
  moveTo_->setMinimumContentsLength(16);
  auto* move = Button(QStringLiteral("Перенести в филиал"), "ButtonMoveSite");
  connect(move, &QPushButton::clicked, this, &TCompanyDialog::MoveSite);
  connect(sites_, &QTableWidget::itemSelectionChanged, this, &TCompanyDialog::Enable);
  return Page(sites_, {move, moveTo_});
}

QWidget* TCompanyDialog::BuildLog() {
  log_ = Table("TableCompanyLog", {QStringLiteral("Время"), QStringLiteral("Кто"), QStringLiteral("Ноутбук"),
                                   QStringLiteral("Филиал"), QStringLiteral("Объект"), QStringLiteral("Что"),
                                   QStringLiteral("Значение")});
  auto* filters = new QHBoxLayout;
  logLogin_ = new QComboBox;
  logLogin_->setObjectName(QStringLiteral("ComboLogTechnician"));
  logBranch_ = new QComboBox;
  logBranch_->setObjectName(QStringLiteral("ComboLogBranch"));
  // "все" at index 0 means no filter: AskLog sets a login or branch only for an index above 0.
  for (QComboBox* all : {logLogin_, logBranch_}) {
    all->addItem(QStringLiteral("все"));
    all->setMinimumContentsLength(10);
  }
  logSite_ = new QLineEdit;
  logSite_->setObjectName(QStringLiteral("EditLogSite"));
  logSite_->setPlaceholderText(QStringLiteral("название или код объекта"));
  // A date bound is sent only while its checkbox is ticked; the date edits alone filter nothing.
  logFromOn_ = new QCheckBox(QStringLiteral("с"));
  logFromOn_->setObjectName(QStringLiteral("CheckLogFrom"));
  logToOn_ = new QCheckBox(QStringLiteral("по"));
  logToOn_->setObjectName(QStringLiteral("CheckLogTo"));
  // Defaults: from one month ago up to today.
  logFrom_ = new QDateEdit(QDate::currentDate().addMonths(-1));
  logFrom_->setObjectName(QStringLiteral("DateLogFrom"));
  logTo_ = new QDateEdit(QDate::currentDate());
  logTo_->setObjectName(QStringLiteral("DateLogTo"));
  for (QDateEdit* d : {logFrom_, logTo_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  }
  auto* show = Button(QStringLiteral("Показать"), "ButtonShowLog");
  filters->addWidget(new QLabel(QStringLiteral("Кто:")));
  filters->addWidget(logLogin_);
  filters->addWidget(new QLabel(QStringLiteral("Филиал:")));
  filters->addWidget(logBranch_);
  filters->addWidget(new QLabel(QStringLiteral("Объект:")));
  filters->addWidget(logSite_, 1);
  filters->addWidget(logFromOn_);
  filters->addWidget(logFrom_);
  filters->addWidget(logToOn_);
  filters->addWidget(logTo_);
  filters->addWidget(show);
  auto* csv = Button(QStringLiteral("Экспорт CSV…"), "ButtonExportLog");
  connect(show, &QPushButton::clicked, this, &TCompanyDialog::AskLog);
  connect(logSite_, &QLineEdit::returnPressed, this, &TCompanyDialog::AskLog);
  // The export writes the rows shown last (logRows_), not a fresh query, so it matches the table
  // on screen.
  connect(csv, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Журнал компании"),
                                                      QStringLiteral("журнал компании.csv"),
                                                      QStringLiteral("Таблица CSV (*.csv)"));
    if (!path.isEmpty()) ExportLog(path);
  });
  return Page(log_, {csv}, filters);
}

QWidget* TCompanyDialog::BuildLaptops() {
  laptops_ = Table("TableLaptops", {QStringLiteral("Техник"), QStringLiteral("Филиал"), QStringLiteral("Ноутбук"),
                                    QStringLiteral("Последняя синхронизация"), QStringLiteral("Дней назад"),
                                    QStringLiteral("Отправил"), QStringLiteral("Получил"), QStringLiteral("Ждёт отправки"),
                                    QStringLiteral("Не принято")});
  auto* above = new QHBoxLayout;
  days_ = new QSpinBox;
  days_->setObjectName(QStringLiteral("SpinLaptopDays"));
  // 0 hides no laptop with a non-negative day count; higher values keep only laptops that have
  // gone that long without syncing.
  days_->setRange(0, 3650);
  days_->setValue(0);
  above->addWidget(new QLabel(QStringLiteral("Не синхронизировались дней, не меньше:")));
  above->addWidget(days_);
  auto* note = new QLabel(QStringLiteral("Имя ноутбука и то, что на нём ждёт, — со слов ноутбука"));
  note->setStyleSheet(QStringLiteral("color: gray"));
  above->addWidget(note, 1);
  // Changing the day count re-filters data_ here with no server call.
  connect(days_, &QSpinBox::valueChanged, this, &TCompanyDialog::ShowLaptops);
  return Page(laptops_, {}, above);
}

void TCompanyDialog::ShowSignedIn() {
  signedIn_ = true;
  signInRow_->hide();
  pages_->setEnabled(true);
}

// A second sign-in is ignored once the pages are open.
void TCompanyDialog::SignIn() {
  if (signedIn_) return;
  team::TServerAddress a = address_;
  a.user = login_->text().trimmed().toStdString();
  // The certificate and key files are cleared so the administrator signs in by login and password,
  // not with this laptop's client certificate.
  a.certFile.clear();
  a.keyFile.clear();
  // An empty (or all-blank) login is refused here before anything reaches the worker.
  if (a.user.empty()) {
    Tell(false, QStringLiteral("Нужен вход администратора компании"));
    return;
  }
  // The button stays disabled until the worker's SignedIn answer re-enables it, so one attempt
  // runs at a time.
  signIn_->setEnabled(false);
  status_->setText(QStringLiteral("Вход…"));
  worker_.SignIn(a, password_->text());
  // The password field is cleared as soon as the text has been handed to the worker.
  password_->clear();
}

void TCompanyDialog::Tell(bool ok, const QString& text) {
  status_->setText(text);
  // Success text shows in the default style and failure text in dark red; the style stays until
  // the next Tell or Act resets it.
  status_->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000"));
}

void TCompanyDialog::Act(const QString& told, std::function<void(team::TPgConnection&)> action) {
  // The red style of an earlier failure is cleared so the "sent" notice does not look like an
  // error.
  status_->setStyleSheet(QString());
  status_->setText(QStringLiteral("Отправлено на сервер…"));
  worker_.Act(told, std::move(action));
  // The log is asked for right after the action is queued, so the log request is queued behind it.
  AskLog();
}

// Names come in the order of data_.branches; they feed the forms, the move combo and the duplicate
// checks in AddBranch and RenameBranch.
QStringList TCompanyDialog::BranchNames() const {
  QStringList names;
  for (const team::TBranchInfo& b : data_.branches) names << Q(b.name);
  return names;
}

void TCompanyDialog::ShowData(const TCompanyData& data) {
  // data_ is replaced whole; pointers handed out by ChosenTechnician into the old data are no
  // longer valid after this.
  data_ = data;
  std::vector<QStringList> rows;
  std::vector<bool> faded;
  for (const team::TTechnicianInfo& t : data.technicians) {
    // A technician who never synced shows "никогда" instead of an empty time; removed ones say
    // "удалён" and are faded.
    rows.push_back({Q(t.login), Q(t.branch), TTechnicianForm::RoleWords(Q(t.role)),
                    t.seesCodes ? QStringLiteral("видит") : QStringLiteral("нет"),
                    t.active ? QStringLiteral("да") : QStringLiteral("удалён"),
                    t.synced.empty() ? QStringLiteral("никогда") : Local(t.synced), Q(t.laptops)});
    faded.push_back(!t.active);
  }
  Fill(technicians_, rows, faded);
  rows.clear();
  for (const team::TBranchInfo& b : data.branches) {
    rows.push_back({Q(b.name), QString::number(b.technicians), QString::number(b.sites)});
  }
  Fill(branches_, rows);
  rows.clear();
  for (const team::TSiteInfo& s : data.sites) {
    rows.push_back({Q(s.name), Q(s.address), Q(s.branch), Local(s.changed), Q(s.changedBy), Local(s.synced), Q(s.uid)});
  }
  Fill(sites_, rows);
  ShowLaptops();

  // refill keeps the previous choice by its text and falls back to index 0 when it is gone: a log
  // filter on a branch that was renamed drops back to "все".
  const auto refill = [](QComboBox* box, const QStringList& items, bool all) {
    const QString was = box->currentText();
    box->clear();
    if (all) box->addItem(QStringLiteral("все"));
    box->addItems(items);
    const int again = box->findText(was);
    box->setCurrentIndex(again >= 0 ? again : 0);
  };
  QStringList logins;
  for (const team::TTechnicianInfo& t : data.technicians) logins << Q(t.login);
  // The administrator's own login is added so the log can be filtered to the administrator's
  // actions; removeDuplicates drops it when it is also a technician's login.
  logins << login_->text().trimmed();
  logins.removeDuplicates();
  refill(logLogin_, logins, true);
  refill(logBranch_, BranchNames(), true);
  refill(moveTo_, BranchNames(), false);
  // Fill may have changed or lost the selection, so the buttons are recomputed.
  Enable();
}

void TCompanyDialog::ShowLaptops() {
  std::vector<QStringList> rows;
  std::vector<bool> faded;
  for (const team::TLaptopSync& l : data_.laptops) {
    // With days_ at 7, a laptop synced 3 days ago is skipped and one synced 10 days ago is listed.
    if (l.daysSince < days_->value()) continue;
    rows.push_back({Q(l.login), Q(l.branch), Q(l.laptop), Local(l.synced), QString::number(l.daysSince),
                    QString::number(l.sent), QString::number(l.taken), QString::number(l.waiting),
                    QString::number(l.refused)});
    faded.push_back(!l.active);
  }
  Fill(laptops_, rows, faded);
}

void TCompanyDialog::AskLog() {
  // No request before sign-in; the constructor's filter widgets can fire this early.
  if (!signedIn_) return;
  team::TLogFilter f;
  if (logLogin_->currentIndex() > 0) f.login = logLogin_->currentText().toStdString();
  if (logBranch_->currentIndex() > 0) f.branch = logBranch_->currentText().toStdString();
  f.site = logSite_->text().trimmed().toStdString();
  // The days as this computer counts them, sent as UTC instants.
  const auto utc = [](const QDate& day) {
    // Local midnight is converted to UTC: in a UTC+3 zone, 05.03 becomes 21:00 of 04.03 with a "Z"
    // suffix.
    return QDateTime(day, QTime(0, 0)).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
  };
  if (logFromOn_->isChecked()) f.from = utc(logFrom_->date());
  // The upper bound is the start of the day after the chosen one, so the whole "по" day is
  // covered.
  if (logToOn_->isChecked()) f.to = utc(logTo_->date().addDays(1));
  worker_.LoadLog(f);
}

void TCompanyDialog::ShowLog(const std::vector<team::TLogEntry>& rows) {
  logRows_ = rows;
  // Emptying the table first drops every old item, so no cell of an earlier, longer line survives;
  // it also clears the current row, so Fill does not reselect anything in the log.
  log_->setRowCount(0);
  std::vector<QStringList> lines;
  for (const team::TLogEntry& e : rows) {
    QString who = Q(e.login);
    // When the technician the laptop names differs from the login that sent the entry, both are
    // shown.
    if (!e.claimed.empty() && e.claimed != e.login) who += QStringLiteral(" (техник по словам ноутбука: %1)").arg(Q(e.claimed));
    // Line breaks in a value become "⏎" so each entry stays one row.
    lines.push_back({Local(e.when), who, Q(e.laptop), Q(e.branch), Q(e.siteName), Q(team::LogWhatWords(e.what)),
                     Q(e.value).replace(QLatin1Char('\n'), QStringLiteral("⏎"))});
  }
  Fill(log_, lines);
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed or short
// write leaves any earlier file untouched; a short write counts as failure.
bool TCompanyDialog::ExportLog(const QString& path) {
  const std::string csv = team::LogCsv(logRows_);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(csv.data(), static_cast<qint64>(csv.size())) !=
                                              static_cast<qint64>(csv.size()) || !file.commit()) {
    Tell(false, QStringLiteral("Журнал не записан в %1: %2").arg(path, file.errorString()));
    return false;
  }
  Tell(true, QStringLiteral("Журнал записан в %1: строк %2").arg(path).arg(logRows_.size()));
  return true;
}

// The pointer points into data_.technicians and is found by the login text in column 0 of the
// selected row; nullptr when nothing is selected or the login is not in data_.
const team::TTechnicianInfo* TCompanyDialog::ChosenTechnician() const {
  const QString login = ChosenText(technicians_, 0);
  for (const team::TTechnicianInfo& t : data_.technicians) {
    if (Q(t.login) == login) return &t;
  }
  return nullptr;
}

// currentRow can stay set after the selection is cleared, so an empty selection also counts as no
// choice and gives an empty string.
QString TCompanyDialog::ChosenText(QTableWidget* table, int column) const {
  const int row = table->currentRow();
  if (row < 0 || !table->item(row, column) || table->selectedItems().isEmpty()) return QString();
  return table->item(row, column)->text();
}

void TCompanyDialog::Enable() {
  const team::TTechnicianInfo* t = ChosenTechnician();
  for (const char* name : {"ButtonChangeTechnician", "ButtonTechnicianPassword"}) {
    findChild<QPushButton*>(QLatin1String(name))->setEnabled(t != nullptr);
  }
  // Only an active technician can be removed; a removed one can still be changed or given a
  // password.
  findChild<QPushButton*>(QStringLiteral("ButtonRemoveTechnician"))->setEnabled(t && t->active);
  const QString branch = ChosenText(branches_, 0);
  findChild<QPushButton*>(QStringLiteral("ButtonRenameBranch"))->setEnabled(!branch.isEmpty());
  findChild<QPushButton*>(QStringLiteral("ButtonRemoveBranch"))
      ->setEnabled(!branch.isEmpty() && ChosenText(branches_, 1) == QLatin1String("0") &&
                   ChosenText(branches_, 2) == QLatin1String("0"));
  // Moving needs a selected site with a non-empty code in column 6.
  findChild<QPushButton*>(QStringLiteral("ButtonMoveSite"))->setEnabled(!ChosenText(sites_, 6).isEmpty());
}

void TCompanyDialog::AddTechnician() {
  QStringList known;
  for (const team::TTechnicianInfo& t : data_.technicians) known << Q(t.login);
  // The known logins go to the form together with the branch names it offers.
  TTechnicianForm form(TTechnicianForm::TKind::Add, BranchNames(), known, this);
  if (form.exec() != QDialog::Accepted) return;
  // The form's values are copied into plain strings before the form goes out of scope, because the
  // lambda captures them by value and runs later on the worker.
  const std::string login = form.Login().toStdString(), branch = form.Branch().toStdString();
  const std::string password = form.Password().toStdString();
  const team::TRole role = form.Role();
  const bool codes = form.SeesCodes();
  Act(QStringLiteral("Техник %1 добавлен в филиал «%2»").arg(form.Login(), form.Branch()),
      [=](team::TPgConnection& s) { team::AddTechnician(s, login, branch, role, password, codes); });
}

void TCompanyDialog::ChangeTechnician() {
  const team::TTechnicianInfo* t = ChosenTechnician();
  if (!t) return;
  TTechnicianForm form(TTechnicianForm::TKind::Change, BranchNames(), {}, this);
  // The form opens with the technician's current branch, role and codes setting.
  form.Show(Q(t->login), Q(t->branch), team::RoleByName(t->role), t->seesCodes);
  if (form.exec() != QDialog::Accepted) return;
  team::TTechnicianUpdate update;
  update.role = form.Role();
  update.branch = form.Branch().toStdString();
  update.seesCodes = form.SeesCodes();
  // The login is copied out of data_ so the lambda keeps its own value whatever later loads do to
  // data_.
  const std::string login = t->login;
  Act(QStringLiteral("Техник %1: филиал «%2», роль %3").arg(Q(login), form.Branch(),
                                                            TTechnicianForm::RoleWords(QLatin1String(team::RoleName(form.Role())))),
      [=](team::TPgConnection& s) { team::UpdateTechnician(s, login, update); });
}

void TCompanyDialog::NewPassword() {
  const team::TTechnicianInfo* t = ChosenTechnician();
  if (!t) return;
  TTechnicianForm form(TTechnicianForm::TKind::Password, {}, {}, this);
  // The password form gets only the login; the empty branch, Technician role and false codes fill
  // the other parameters.
  form.Show(Q(t->login), QString(), team::TRole::Technician, false);
  if (form.exec() != QDialog::Accepted) return;
  team::TTechnicianUpdate update;
  // Only the password is set in the update.
  update.password = form.Password().toStdString();
  const std::string login = t->login;
  Act(QStringLiteral("Техник %1: пароль сменён").arg(Q(login)),
      [=](team::TPgConnection& s) { team::UpdateTechnician(s, login, update); });
}

void TCompanyDialog::RemoveTechnician() {
  const team::TTechnicianInfo* t = ChosenTechnician();
  if (!t) return;
  const std::string login = t->login;
  // Any answer but Yes leaves the technician untouched.
  if (QMessageBox::question(this, QStringLiteral("Удалить техника"),
                            QStringLiteral("Техник %1 больше не сможет войти, его сеансы закончатся сразу. "
                                           "Всё, что он отправил, останется в журнале. Удалить?")
                                .arg(Q(login))) != QMessageBox::Yes) {
    return;
  }
  Act(QStringLiteral("Техник %1 удалён").arg(Q(login)),
      [=](team::TPgConnection& s) { team::RemoveTechnician(s, login); });
}

void TCompanyDialog::AddBranch() {
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, QStringLiteral("Новый филиал"), QStringLiteral("Название:"), QLineEdit::Normal,
                            QString(), &ok)
          .trimmed();
  // Cancel returns silently; the empty-name and duplicate checks below run before the server is
  // asked.
  if (!ok) return;
  if (name.isEmpty()) {
    Tell(false, QStringLiteral("У филиала должно быть название"));
    return;
  }
  // The duplicate check is an exact match against the names loaded last.
  if (BranchNames().contains(name)) {
    Tell(false, QStringLiteral("Филиал «%1» уже есть").arg(name));
    return;
  }
  const std::string branch = name.toStdString();
  Act(QStringLiteral("Филиал «%1» добавлен").arg(name), [=](team::TPgConnection& s) { team::AddBranch(s, branch); });
}

void TCompanyDialog::RenameBranch() {
  const QString was = ChosenText(branches_, 0);
  if (was.isEmpty()) return;
  bool ok = false;
  const QString name = QInputDialog::getText(this, QStringLiteral("Переименовать филиал"),
                                             QStringLiteral("Новое название филиала «%1»:").arg(was),
                                             QLineEdit::Normal, was, &ok)
                           .trimmed();
  // Cancelling or keeping the same name does nothing.
  if (!ok || name == was) return;
  if (name.isEmpty() || BranchNames().contains(name)) {
    Tell(false, name.isEmpty() ? QStringLiteral("У филиала должно быть название")
                               : QStringLiteral("Филиал «%1» уже есть").arg(name));
    return;
  }
  const std::string from = was.toStdString(), to = name.toStdString();
  Act(QStringLiteral("Филиал «%1» теперь «%2»").arg(was, name),
      [=](team::TPgConnection& s) { team::RenameBranch(s, from, to); });
}

// No confirmation here: Enable offers this button only when the branch has no technicians and no
// sites.
void TCompanyDialog::RemoveBranch() {
  const QString name = ChosenText(branches_, 0);
  if (name.isEmpty()) return;
  const std::string branch = name.toStdString();
  Act(QStringLiteral("Филиал «%1» удалён").arg(name), [=](team::TPgConnection& s) { team::RemoveBranch(s, branch); });
}

void TCompanyDialog::MoveSite() {
  // The site is sent by its code, not its name; moveTo_ is empty when no branches are loaded, and
  // then nothing happens.
  const QString uid = ChosenText(sites_, 6), to = moveTo_->currentText();
  if (uid.isEmpty() || to.isEmpty()) return;
  // A move to the branch the site is already in is refused here without calling the server.
  if (ChosenText(sites_, 2) == to) {
    Tell(false, QStringLiteral("Объект уже в филиале «%1»").arg(to));
    return;
  }
  const QString name = ChosenText(sites_, 0);
  const std::string site = uid.toStdString(), branch = to.toStdString();
  Act(QStringLiteral("Объект «%1» перенесён в филиал «%2»: его ноутбуки получат его при синхронизации").arg(name, to),
      [=](team::TPgConnection& s) { team::MoveSite(s, site, branch); });
}

}  // namespace zarvex
