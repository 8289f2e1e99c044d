"""Accessibility probes of the page for the browser tests: axe-core's check, run in the
page from the npm package in tests/web/node_modules (installed by `npm ci` from the lock
file; the page never serves it), the panels and how each opens, and where Tab takes the
keyboard focus."""
import os
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'node_modules', 'axe-core', 'axe.min.js')
SERIOUS = ('serious', 'critical')


def axe_violations(driver):
    """axe-core's serious and critical violations of the page as it stands: a list of
    {id, impact, help, nodes}; the first use in a page loads axe-core into it."""
    if not driver.execute_script('return Boolean(window.axe)'):
        if not os.path.exists(AXE):
            return [{'id': 'axe-core missing', 'impact': 'critical', 'help': f'no {AXE}: run npm ci in tests/web',
                     'nodes': []}]
        with open(AXE, encoding='utf-8') as f:
            driver.execute_script(f.read())
    driver.set_script_timeout(60)
    found = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, { resultTypes: ['violations'] }).then("
        "  (r) => done(r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,"
        "    nodes: v.nodes.map((n) => n.target.join(' ') + ': ' + (n.failureSummary || '').replace(/\\s+/g, ' ')) }))),"
        "  (e) => done([{ id: 'axe-core failed', impact: 'critical', help: String(e), nodes: [] }]));")
    return [v for v in found if v['impact'] in SERIOUS]


def unnamed_controls(driver):
    """The controls shown without an accessible name (as axe-core computes it, visible
    label or aria), by id, those of an open modal dialog only; axe-core must be loaded."""
    return driver.execute_script(
        "axe.setup(document);"
        "const modal = document.querySelector('dialog:modal');"
        "try {"
        "  return [...document.querySelectorAll('button, input, select, textarea, progress, [tabindex], [role=slider],"
        "    [role=option], [role=img], [role=listbox]')]"
        "    .filter((e) => e.checkVisibility({ opacityProperty: false }) && (!modal || modal.contains(e))"
        "      && !axe.commons.text.accessibleTextVirtual(axe.utils.getNodeFromTree(e)).trim())"
        "    .map((e) => e.id || e.outerHTML.slice(0, 80));"
        "} finally { axe.teardown(); }")


def describe(violations):
    """Each violation's id, impact and nodes, a line each."""
    lines = []
    for v in violations:
        lines.append(f"\n    {v['id']} ({v['impact']}): {v['help']}")
        lines.extend(f'\n      {node}' for node in v['nodes'])
    return ''.join(lines)


PANELS = 'section[id], dialog[id], details[id], [role=dialog][id], [role=region][id], [role=tabpanel][id]'
# A panel shows when it is rendered and, as a details, open.
SHOWN = "const shown = (p) => p.checkVisibility() && !(p.matches('details') && !p.open);"


def panels(driver):
    """The page's panels (its sections, dialogs and the like) by id, and which of them
    show now."""
    return driver.execute_script(
        SHOWN + "return [...document.querySelectorAll(arguments[0])].map((p) => [p.id, shown(p)]);", PANELS)


def open_panel(driver, panel, seconds=5):
    """Opens a hidden panel by its control (one that names it in aria-controls, the
    summary of its details, or a button named as its heading, its aria-label or its id);
    True once it shows."""
    driver.execute_script(
        SHOWN + "const panel = document.getElementById(arguments[0]);"
        "if (shown(panel)) return;"
        "const heading = panel.querySelector('h1, h2, h3');"
        "const names = [heading && heading.textContent, panel.getAttribute('aria-label'), arguments[0]]"
        "  .filter(Boolean).map((n) => n.trim().toLowerCase());"
        "const details = panel.matches('details') ? panel : panel.closest('details');"
        "const opener = document.querySelector(`[aria-controls~='${arguments[0]}']`)"
        "  || (details && details.querySelector(':scope > summary'))"
        "  || [...document.querySelectorAll('button, summary, a, [role=button], [role=tab]')]"
        "    .find((e) => names.includes(e.textContent.trim().toLowerCase()) && e.checkVisibility());"
        "if (opener) opener.click();", panel)
    end = time.time() + seconds
    while time.time() < end:
        if driver.execute_script(SHOWN + 'return shown(document.getElementById(arguments[0]))', panel):
            return True
        time.sleep(0.05)
    return False


def close_dialog(driver, panel):
    """Closes the panel when it is a dialog, which would make the rest of the page inert;
    other panels stay open for the audits after."""
    driver.execute_script("const p = document.getElementById(arguments[0]); if (p.matches('dialog')) p.close();", panel)


def tab_stops(driver, presses):
    """Where Tab takes the focus, press after press: each stop's id (a queue item's file
    name as 'queue:NAME'), and whether it shows a clear focus ring (:focus-visible with
    a solid outline of 2 px or more, on its label when the control itself is hidden)."""
    stops = []
    for _ in range(presses):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        stops.append(driver.execute_script(
            "const e = document.activeElement;"
            "if (!e || e === document.body) return null;"
            "const box = e.getBoundingClientRect();"
            "const ring = box.width <= 1 && e.labels && e.labels.length ? e.labels[0] : e;"
            "const s = getComputedStyle(ring);"
            "const shown = e.matches(':focus-visible') && s.outlineStyle !== 'none' && s.outlineStyle !== 'auto'"
            "  && parseFloat(s.outlineWidth) >= 2;"
            "return { id: e.dataset.file ? 'queue:' + e.dataset.file : (e.id || e.tagName.toLowerCase()), shown };"))
    return [stop for stop in stops if stop]
