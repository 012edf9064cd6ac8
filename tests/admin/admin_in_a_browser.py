#!/usr/bin/python3
"""The web admin in a real browser (Debian's headless Chromium, driven by chromedriver),
against the back office as a process over HTTPS, with a register's command line:

 1. the owner signs in and imports a spreadsheet's catalogue (semicolons, accents, Arabic
    titles, a product with variants), previewed, then confirmed;
 2. the owner adds a cashier with the role "cashier";
 3. the cashier signs in on a register (kavenori-pos-cli), downloads the catalogue, opens a
    cash session, sells in cash, by card and both, takes a line back in cash, and closes the
    session with cash missing; the register uploads;
 4. the owner changes a price, and the register's next pull shows the new price;
 5. the closing report shows the sales, the refund, the expected cash and the difference
    that the register's operations make.

Usage: admin_in_a_browser.py BACKOFFICE POS_CLI [SCREENSHOT_FOLDER]
Run inside tests/support/with-keyring.sh (the register keeps its tokens in a keyring).
With a screenshot folder, the catalogue, the import preview, the staff and the closing
report are drawn there in French and Arabic.
"""

import base64
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

OWNER_EMAIL = "owner@example.dz"
OWNER_PASSWORD = "mot-de-passe-proprio"
CASHIER_EMAIL = "caissiere@example.dz"
CASHIER_PASSWORD = "caisse-2026"

CATALOGUE = (
    "\ufeffsku;titleFr;titleAr;titleEn;price;stockQuantity;parentSku;size;color;Remarque\r\n"
    "THE-500;Thé vert à la menthe 500 g;شاي أخضر بالنعناع 500 غ;Mint green tea 500 g;650;40;;;;\r\n"
    "HUI-1L;Huile d'olive « extra » 1 L;زيت زيتون ممتاز 1 ل;Extra olive oil 1 L;1 450;25;;;;à vérifier\r\n"
    "ROBE-K;Robe kabyle brodée;فستان قبائلي مطرز;Embroidered Kabyle dress;8500;;;;;\r\n"
    "ROBE-K-S;;;;;3;ROBE-K;S;Rouge;\r\n"
    "ROBE-K-M;;;;9000;2;ROBE-K;M;Rouge;\r\n"
).encode("utf-8")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class BackOffice:
    """The back office as its own process, on a free port, with its generated CA."""

    def __init__(self, program, folder):
        self.folder = folder
        self.process = subprocess.Popen(
            [program, "--db", os.path.join(folder, "office.sqlite"), "--port", "0",
             "--seed-demo", "--demo-email", OWNER_EMAIL, "--demo-password", OWNER_PASSWORD,
             "--password-iterations", "2000"],
            stdout=subprocess.PIPE, stderr=open(os.path.join(folder, "office.log"), "w"),
            text=True)
        self.api = None
        self.ca = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith("CA certificate: "):
                self.ca = line.split(": ", 1)[1].strip()
            if line.startswith("Listening on "):
                self.api = line.split("Listening on ", 1)[1].strip()
                break
        check(self.api and self.ca, "the back office did not start")
        self.origin = self.api[: -len("/api/v1")]

    def certificate_key_pin(self):
        """What Chromium trusts the server's own certificate by (and nothing else)."""
        pem = os.path.join(os.path.dirname(self.ca), "localhost.pem")
        public = subprocess.run(["openssl", "x509", "-in", pem, "-pubkey", "-noout"],
                                check=True, capture_output=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public,
                             check=True, capture_output=True).stdout
        return base64.b64encode(hashlib.sha256(der).digest()).decode()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


class Register:
    """kavenori-pos-cli with a data folder of its own."""

    def __init__(self, program, office, folder):
        self.program = program
        self.base = [program, "--data-dir", folder, "--api", office.api]
        self.environment = dict(os.environ, KAVENORI_CA_CERTIFICATES=office.ca)

    def run(self, *arguments, stdin=""):
        done = subprocess.run(self.base + list(arguments), input=stdin, capture_output=True,
                              text=True, env=self.environment, timeout=120)
        check(done.returncode == 0,
              "kavenori-pos-cli %s: %s" % (" ".join(arguments), done.stderr.strip()))
        return json.loads(done.stdout) if done.stdout.strip() else None


def browser(office, folder):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1280,900",
                     "--user-data-dir=" + os.path.join(folder, "chromium"),
                     "--ignore-certificate-errors-spki-list=" + office.certificate_key_pin()]:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(60)
    return driver


def submit(driver, form):
    form.find_element(By.CSS_SELECTOR, "button[type=submit]:not([name=more])").click()


def main():
    backoffice_program, cli_program = sys.argv[1], sys.argv[2]
    screenshots = sys.argv[3] if len(sys.argv) > 3 else None
    with tempfile.TemporaryDirectory() as folder:
        office = BackOffice(backoffice_program, folder)
        driver = None
        try:
            driver = browser(office, folder)
            scenario(driver, office, Register(cli_program, office, os.path.join(folder, "till")),
                     folder, screenshots)
        finally:
            if driver:
                driver.quit()
            office.stop()
    print("PASS: the admin in a browser")


def choose_language(driver, origin, language, path):
    driver.get(origin + "/admin/language?set=" + language + "&back=" +
               urllib.parse.quote(path, safe="/"))


def shot(driver, origin, screenshots, name, path):
    """Draws `path` in French and Arabic into the screenshot folder."""
    if not screenshots:
        return
    for language in ["fr", "ar"]:
        choose_language(driver, origin, language, path)
        driver.save_screenshot(os.path.join(screenshots, "admin-%s-%s.png" % (name, language)))
    choose_language(driver, origin, "en", path)


def send_catalogue(driver, origin, path):
    """Sends the file to the import's preview."""
    driver.get(origin + "/admin/catalogue/import")
    form = driver.find_element(By.CSS_SELECTOR, "form[enctype='multipart/form-data']")
    Select(form.find_element(By.NAME, "branch")).select_by_value(
        next(o.get_attribute("value") for o in form.find_elements(By.TAG_NAME, "option")
             if "(ALG)" in o.text))
    form.find_element(By.NAME, "file").send_keys(path)
    submit(driver, form)


def scenario(driver, office, register, folder, screenshots):
    wait = WebDriverWait(driver, 30)
    origin = office.origin

    # Sign in, in English so that the page's words are known.
    choose_language(driver, origin, "en", "/admin/login")
    driver.find_element(By.NAME, "email").send_keys(OWNER_EMAIL)
    driver.find_element(By.NAME, "password").send_keys(OWNER_PASSWORD)
    submit(driver, driver.find_element(By.CSS_SELECTOR, "form"))
    wait.until(lambda d: d.current_url.endswith("/admin/catalogue"))
    cookie = driver.get_cookie("kavenori_admin")
    check(cookie and cookie["httpOnly"] and cookie["secure"] and cookie["sameSite"] == "Strict",
          "the session cookie is not HttpOnly, Secure and SameSite=Strict: %r" % cookie)

    # 1. Import the spreadsheet's file: a preview first, nothing written before confirming.
    path = os.path.join(folder, "catalogue boutique.csv")
    with open(path, "wb") as file:
        file.write(CATALOGUE)
    for language in (["fr", "ar"] if screenshots else []):
        choose_language(driver, origin, language, "/admin/catalogue/import")
        send_catalogue(driver, origin, path)
        driver.save_screenshot(os.path.join(screenshots, "admin-import-preview-%s.png" % language))
    choose_language(driver, origin, "en", "/admin/catalogue/import")
    send_catalogue(driver, origin, path)
    wait.until(lambda d: "Import preview" in d.title)
    page = driver.page_source
    check("Columns ignored: Remarque" in page, "the ignored column is not said")
    check(re.search(r"New products</dt><dd>3<", page), "the preview does not count 3 products")
    check(re.search(r"New variants</dt><dd>2<", page), "the preview does not count 2 variants")
    confirm = driver.find_element(By.CSS_SELECTOR, "form[action='/admin/catalogue/import/confirm']")
    driver.execute_script("window.open('%s/admin/catalogue?q=robe')" % origin)
    driver.switch_to.window(driver.window_handles[-1])
    check("Embroidered Kabyle dress" not in driver.page_source, "the preview wrote already")
    driver.close()
    driver.switch_to.window(driver.window_handles[0])
    submit(driver, confirm)
    wait.until(lambda d: "Import done" in d.page_source)
    driver.get(origin + "/admin/catalogue?q=robe")
    check("Embroidered Kabyle dress" in driver.page_source, "the import wrote nothing")
    driver.get(origin + "/admin/catalogue?q=" + urllib.parse.quote("شاي"))
    check("Mint green tea 500 g" in driver.page_source, "an Arabic title is not found")
    shot(driver, origin, screenshots, "catalogue", "/admin/catalogue")

    # 2. A cashier.
    driver.get(origin + "/admin/staff")
    form = driver.find_element(By.CSS_SELECTOR, "form[action='/admin/staff/add']")
    form.find_element(By.NAME, "email").send_keys(CASHIER_EMAIL)
    form.find_element(By.NAME, "name").send_keys("Lina Haddad")
    form.find_element(By.NAME, "password").send_keys(CASHIER_PASSWORD)
    Select(form.find_element(By.NAME, "role")).select_by_value("cashier")
    submit(driver, form)
    wait.until(lambda d: "Member added." in d.page_source)
    check("Lina Haddad" in driver.page_source, "the cashier is not listed")
    shot(driver, origin, screenshots, "staff", "/admin/staff")

    # 3. The cashier's day on a register.
    register.run("login", CASHIER_EMAIL, stdin=CASHIER_PASSWORD + "\n")
    branches = register.run("branches")
    algiers = next(b["uuid"] for b in branches if b["code"] == "ALG")
    register.run("bootstrap", algiers)
    register.run("session-open", "5000")
    register.run("sell", "THE-500x2", "--cash", "1300")
    register.run("sell", "HUI-1L", "--card", "1450")
    register.run("sell", "ROBE-K-M", "THE-500", "--cash", "4650", "--card", "5000")
    register.run("sync")
    status = register.run("status")
    tea_sale = next(s for s in status["recentSales"]
                    if len(s["items"]) == 1 and s["items"][0]["quantity"] == 2)
    register.run("return", tea_sale["uuid"], tea_sale["items"][0]["uuid"], "1", "--refund", "CASH")
    # Expected: 5000 + 1300 + 4650 - 650 = 10300; the cashier counts 30 DA less.
    register.run("session-close", "10270")
    synced = register.run("sync")
    check(synced["pending"] == 0 and not synced["alerts"], "the register's upload was refused: %r"
          % synced)

    # 4. A price changed in the admin reaches the register at its next pull.
    driver.get(origin + "/admin/catalogue?q=HUI-1L")
    driver.find_element(By.CSS_SELECTOR, "tbody a").click()
    price = driver.find_element(By.NAME, "price")
    price.clear()
    price.send_keys("1 390")
    submit(driver, driver.find_element(By.CSS_SELECTOR, "form[action='/admin/catalogue/save']"))
    wait.until(lambda d: "Product saved." in d.page_source)
    pulled = register.run("pull")
    changed = {p["sku"]: p["price"] for p in pulled["changed"]}
    check(changed.get("HUI-1L") == 1390, "the pull did not bring the new price: %r" % changed)

    # 5. The closing report of the register's day.
    day = time.strftime("%Y-%m-%d")
    driver.get(origin + "/admin/sessions?day=" + day)
    driver.find_element(By.PARTIAL_LINK_TEXT, "Closing report").click()
    wait.until(lambda d: "Closing report" in d.title)
    report = driver.page_source
    row = driver.find_element(By.CSS_SELECTOR, "main table:not(.totals) tbody tr").text
    for figure in ["5,000 DA", "5,950 DA", "650 DA", "10,300 DA", "10,270 DA", "-30 DA"]:
        check(figure in row, "the session's row lacks %s: %s" % (figure, row))
    taken = driver.find_element(By.CSS_SELECTOR, "table.totals tbody tr").text
    for figure in ["5,950 DA", "6,450 DA", "12,400 DA"]:
        check(figure in taken, "the day's takings lack %s: %s" % (figure, taken))
    check("3 sales" in report, "the report does not count 3 sales")
    check("Refunded (1 returns)" in report, "the report does not count the return")
    shot(driver, origin, screenshots, "closing-report",
         driver.current_url[driver.current_url.index("/admin/"):])


if __name__ == "__main__":
    main()
