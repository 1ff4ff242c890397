// The page-side half of the e2e harness, served at /__e2e/checks.js.
// e2e.run(table) runs each {name, run, timeout_ms} in turn, shows the results
// in the page (for the screenshot) and posts them to /report. A check passes
// when run() resolves (its value becomes the detail) and fails when it throws.
(function () {
  'use strict';
  const page_errors = [];
  window.addEventListener('error', (event) => page_errors.push('error: ' + event.message));
  window.addEventListener('unhandledrejection',
                          (event) => page_errors.push('unhandled rejection: ' + describe(event.reason)));

  function describe(value) {
    if (value instanceof Error) return value.name + ': ' + value.message;
    try {
      return JSON.stringify(value);
    } catch (_) {
      return String(value);
    }
  }

  function with_timeout(promise, ms, name) {
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(name + ' did not finish within ' + ms + ' ms')), ms);
    });
    return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
  }

  // Deep equality of JSON-like values; the order of object keys does not count.
  function same(a, b) {
    if (a === b) return true;
    if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
    if (Array.isArray(a) !== Array.isArray(b)) return false;
    const keys = Object.keys(a);
    if (keys.length !== Object.keys(b).length) return false;
    return keys.every((key) => Object.prototype.hasOwnProperty.call(b, key) && same(a[key], b[key]));
  }

  function assert(condition, message) {
    if (!condition) throw new Error(message);
  }

  function assert_equal(actual, expected, what) {
    if (!same(actual, expected)) {
      throw new Error((what || 'value') + ': got ' + describe(actual) + ', expected ' + describe(expected));
    }
  }

  // Resolves with the rejection value; fails if the promise resolves.
  async function rejection(promise) {
    try {
      const value = await promise;
      throw new Error('resolved with ' + describe(value) + ' instead of rejecting');
    } catch (error) {
      if (error instanceof Error && error.message.startsWith('resolved with ')) throw error;
      return error;
    }
  }

  // Watches a promise that must never settle. still_pending() tells whether
  // it has settled so far.
  function watch(promise) {
    const state = { settled: false, how: '' };
    promise.then((v) => { state.settled = true; state.how = 'resolved ' + describe(v); },
                 (e) => { state.settled = true; state.how = 'rejected ' + describe(e); });
    return state;
  }

  function show(results) {
    const list = document.createElement('ul');
    list.id = 'e2e-results';
    for (const r of results) {
      const item = document.createElement('li');
      item.textContent = (r.ok ? 'ok   ' : 'FAIL ') + r.name + (r.detail ? ' - ' + r.detail : '');
      item.style.color = r.ok ? '#176b1c' : '#b00020';
      list.appendChild(item);
    }
    document.body.appendChild(list);
  }

  async function run(table) {
    const results = [];
    for (const check of table) {
      try {
        const detail = await with_timeout(Promise.resolve().then(check.run),
                                          check.timeout_ms || 20000, check.name);
        results.push({ name: check.name, ok: true, detail: detail === undefined ? '' : String(detail) });
      } catch (error) {
        results.push({ name: check.name, ok: false, detail: describe(error) });
      }
    }
    results.push({ name: 'no script errors in the page', ok: page_errors.length === 0,
                   detail: page_errors.join('; ') });
    show(results);
    // Two frames, so the results are on screen for the screenshot.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await fetch('/report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ checks: results }),
    });
  }

  window.e2e = { run, assert, assert_equal, rejection, watch, describe,
                 delay: (ms) => new Promise((resolve) => setTimeout(resolve, ms)) };
})();
