/*
 * Builds the administrator's technician dialog in one of three forms. Add shows every field.
 * Change leaves out the password fields. Password leaves out branch, role and codes. The getters
 * return defaults for fields that are absent, so callers can read all of them whatever the form.
 * Show pre-fills a technician's current values. The OK button runs Problem, which shows the reason
 * the input cannot be sent, and accepts the dialog only when that reason is empty.
 */
#include "ui/technician_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace zarvex {

namespace {

// Lists the roles in the order of the role box's items; Role() maps the chosen index back through
// this table.
constexpr team::TRole kRoles[] = {team::TRole::Technician, team::TRole::Senior, team::TRole::Admin};

}  // namespace

// Any role name other than senior or admin, including an empty one, is shown as a technician.
QString TTechnicianForm::RoleWords(const QString& role) {
  if (role == QLatin1String("senior")) return QStringLiteral("старший");
  if (role == QLatin1String("admin")) return QStringLiteral("администратор");
  return QStringLiteral("техник");
}

QString TTechnicianForm::GeneratedPassword() {
  static const QString letters = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  QString password;
  // bounded(size) picks one of the 56 characters evenly for each of the 16 positions.
  for (int i = 0; i < 16; ++i) password += letters[QRandomGenerator::system()->bounded(letters.size())];
  return password;
}

TTechnicianForm::TTechnicianForm(TKind kind, const QStringList& branches, const QStringList& known, QWidget* parent)
    : QDialog(parent), kind_(kind), known_(known) {
  setObjectName(QStringLiteral("TechnicianForm"));
  setWindowTitle(kind == TKind::Add        ? QStringLiteral("Новый техник")
                 : kind == TKind::Change   ? QStringLiteral("Изменить техника")
                                           : QStringLiteral("Новый пароль техника"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  login_ = new QLineEdit;
  login_->setObjectName(QStringLiteral("EditTechnicianLogin"));
  login_->setPlaceholderText(QStringLiteral("латиницей или кириллицей, до 63 байт"));
  form->addRow(QStringLiteral("Вход:"), login_);
  // A login names the technician, so it can be typed only when the technician is being added.
  login_->setEnabled(kind == TKind::Add);
  if (kind != TKind::Password) {
    branch_ = new QComboBox;
    branch_->setObjectName(QStringLiteral("ComboTechnicianBranch"));
    // A new branch name can be typed only when adding; a change chooses one of the existing
    // branches.
    branch_->setEditable(kind == TKind::Add);
    branch_->addItems(branches);
    role_ = new QComboBox;
    role_->setObjectName(QStringLiteral("ComboTechnicianRole"));
    for (team::TRole r : kRoles) role_->addItem(RoleWords(QLatin1String(team::RoleName(r))));
    codes_ = new QCheckBox(QStringLiteral("видит коды клавиатуры (старший и администратор видят всегда)"));
    codes_->setObjectName(QStringLiteral("CheckTechnicianCodes"));
    form->addRow(QStringLiteral("Филиал:"), branch_);
    form->addRow(QStringLiteral("Роль:"), role_);
    form->addRow(QString(), codes_);
    // Index 0 is Technician. The other roles always see the codes, so for them the box is ticked
    // and locked.
    connect(role_, &QComboBox::currentIndexChanged, this, [this](int index) {
      codes_->setEnabled(index == 0);
      if (index != 0) codes_->setChecked(true);
    });
  }
  // Change never touches the password, so it gets no password fields; generated_ then stays null.
  if (kind != TKind::Change) {
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("EditTechnicianPassword"));
    password_->setEchoMode(QLineEdit::Password);
    again_ = new QLineEdit;
    again_->setObjectName(QStringLiteral("EditTechnicianPasswordAgain"));
    again_->setEchoMode(QLineEdit::Password);
    auto* generate = new QPushButton(QStringLiteral("Создать пароль"));
    generate->setObjectName(QStringLiteral("ButtonGeneratePassword"));
    generated_ = new QLabel;
    generated_->setObjectName(QStringLiteral("LabelGeneratedPassword"));
    generated_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    generated_->setWordWrap(true);
    form->addRow(QStringLiteral("Пароль:"), password_);
    form->addRow(QStringLiteral("Ещё раз:"), again_);
    form->addRow(QString(), generate);
    connect(generate, &QPushButton::clicked, this, [this] {
      const QString password = GeneratedPassword();
      password_->setText(password);
      again_->setText(password);
      // The password appears only here and is not stored; once the dialog closes, there is no way
      // to see it again.
      generated_->setText(QStringLiteral("Пароль: <b>%1</b> — запишите и передайте технику: больше он не покажется")
                              .arg(password));
    });
  }
  layout->addLayout(form);
  if (generated_) {
    // Room for the two lines it may take, so showing it moves nothing.
    generated_->setMinimumHeight(generated_->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(generated_);
  }
  problem_ = new QLabel;
  problem_->setObjectName(QStringLiteral("LabelTechnicianProblem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(problem_);
  auto* buttons = new QDialogButtonBox;
  auto* ok = buttons->addButton(kind == TKind::Add ? QStringLiteral("Добавить") : QStringLiteral("Сохранить"),
                                QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ButtonTechnicianOk"));
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // OK runs TryAccept, not the box's accepted signal, so invalid input leaves the dialog open with
  // the reason shown.
  connect(ok, &QPushButton::clicked, this, &TTechnicianForm::TryAccept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(560, sizeHint().height());
}

void TTechnicianForm::Show(const QString& login, const QString& branch, team::TRole role, bool seesCodes) {
  login_->setText(login);
  if (branch_) {
    // A selection-only combo box can show only a name it holds, so a branch missing from the list
    // is added first.
    if (branch_->findText(branch) < 0) branch_->addItem(branch);
    branch_->setCurrentText(branch);
    // The role's enum value is used as the box index, so kRoles must list the roles in that order.
    role_->setCurrentIndex(static_cast<int>(role));
    // Senior and admin always see the codes whatever was stored, matching what the role box
    // enforces.
    codes_->setChecked(seesCodes || role != team::TRole::Technician);
    codes_->setEnabled(role == team::TRole::Technician);
  }
}

QString TTechnicianForm::Login() const { return login_->text().trimmed(); }
QString TTechnicianForm::Branch() const { return branch_ ? branch_->currentText().trimmed() : QString(); }
// Without a role box (Password form) the answer is Technician, which callers of that form do not
// read.
team::TRole TTechnicianForm::Role() const { return role_ ? kRoles[role_->currentIndex()] : team::TRole::Technician; }
bool TTechnicianForm::SeesCodes() const { return codes_ && codes_->isChecked(); }
QString TTechnicianForm::Password() const { return password_ ? password_->text() : QString(); }

// Checks run in order and the first problem found is returned. Login rules apply only when adding;
// the branch is checked only where there is a branch box, and the password only where there are
// password fields.
QString TTechnicianForm::Problem() const {
  const QString login = Login();
  if (kind_ == TKind::Add) {
    if (login.isEmpty()) return QStringLiteral("Нужно имя входа техника.");
    // Counted in UTF-8 bytes, not letters: 32 Cyrillic letters take 64 bytes and are refused,
    // while 63 Latin letters pass.
    const qsizetype bytes = login.toUtf8().size();
    if (bytes > 63) {
      return QStringLiteral("Вход «%1» занимает %2 байт, а PostgreSQL хранит не больше 63 (кириллица — 2 байта на букву).")
          .arg(login)
          .arg(bytes);
    }
    for (const QChar c : login) {
      if (c.category() == QChar::Other_Control) return QStringLiteral("В имени входа не может быть управляющих знаков.");
    }
    if (login.startsWith(QLatin1String("pg_")) || login.startsWith(QLatin1String("zarvex_"))) {
      return QStringLiteral("Имена на pg_ и zarvex_ заняты самим сервером.");
    }
    if (known_.contains(login)) return QStringLiteral("Техник «%1» уже есть: его меняет «Изменить…».").arg(login);
  }
  if (branch_ && Branch().isEmpty()) return QStringLiteral("Нужен филиал.");
  if (password_) {
    // The length counts UTF-16 code units, so "1234567" is refused and "12345678" passes.
    if (password_->text().size() < 8) return QStringLiteral("Пароль должен быть не короче 8 знаков.");
    if (password_->text() != again_->text()) return QStringLiteral("Пароли не совпадают.");
  }
  return QString();
}

void TTechnicianForm::TryAccept() {
  const QString problem = Problem();
  problem_->setText(problem);
  if (problem.isEmpty()) accept();
}

}  // namespace zarvex
