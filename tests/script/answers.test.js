'use strict';
// How answers settle calls: WebView2's [id, value] message events, and
// WebKitGTK's reply promise.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Page, watch, state_of, plain } = require('./stand_in_page.js');

// A call made on `page`, with the ids it was posted with.
function call(page, args_code) {
  const watched = watch(page.invoke('echo', args_code));
  const [, , callback_id, error_id] = page.last_post();
  return { watched, callback_id, error_id };
}

async function assert_state(watched, how, value, what) {
  const state = await state_of(watched);
  assert.equal(state.how, how, what);
  if (how !== 'pending') assert.deepEqual(plain(state.value), value, what);
}

test('the callback id resolves with the value, the error id rejects with it as it is', async () => {
  const values = [{ kind: 'json', value: { n: 1 } }, 'Command x not found', 'ünï \u2028', null, 0, false, [1, [2]]];
  const page = new Page({ transport: 'webview' }).load();
  for (const value of values) {
    const good = call(page);
    const bad = call(page);
    page.answer(good.callback_id, value);
    page.answer(bad.error_id, value);
    await assert_state(good.watched, 'resolved', value, JSON.stringify(value));
    await assert_state(bad.watched, 'rejected', value, JSON.stringify(value));
  }
});

test('answers in another order than the calls reach their own calls', async () => {
  const page = new Page({ transport: 'webview' }).load();
  const calls = Array.from({ length: 5 }, () => call(page));
  for (const [i, c] of [...calls.entries()].reverse()) page.answer(c.callback_id, i);
  for (const [i, c] of calls.entries()) await assert_state(c.watched, 'resolved', i);
});

test('unknown ids, repeated answers and malformed messages are dropped', async () => {
  const page = new Page({ transport: 'webview' }).load();
  const first = call(page);
  const second = call(page);
  const id = first.callback_id;
  const unknown = [first, second].flatMap((c) => [c.callback_id, c.error_id]).reduce((a, b) => Math.max(a, b)) + 1;
  const malformed = [
    'null', '"text"', `${id}`, '{}', '[]', `[${id}]`, `[${id}, 1, 2]`, `["${id}", 1]`,
    `{"0": ${id}, "1": 1, "length": 2}`, `[${id + 0.5}, 1]`, `[[${id}], 1]`, `[null, 1]`,
    `[${unknown}, 1]`, `[${id + 0x100000000}, 1]`,
  ];
  for (const text of malformed) page.answer_json(text);
  page.webview.dispatchEvent(new MessageEvent('message'));
  await assert_state(first.watched, 'pending');
  await assert_state(second.watched, 'pending');

  page.answer(first.callback_id, 'first');
  page.answer(first.callback_id, 'again');
  page.answer(first.error_id, 'too late');
  await assert_state(first.watched, 'resolved', 'first');
  await assert_state(second.watched, 'pending');

  page.answer(second.error_id, 'second');
  page.answer(second.callback_id, 'too late');
  await assert_state(second.watched, 'rejected', 'second');
});

test('after a navigation, answers meant for the old document are dropped', async (t) => {
  for (const crypto of [true, false]) {
    await t.test(crypto ? 'with crypto' : 'without crypto', async () => {
      const old_page = new Page({ transport: 'webview', crypto }).load();
      const old_calls = Array.from({ length: 3 }, () => call(old_page));
      const page = new Page({ transport: 'webview', crypto }).load();
      const fresh = call(page);
      assert.equal(page.random_draws, crypto ? 1 : 0);
      const old_ids = old_calls.flatMap((c) => [c.callback_id, c.error_id]);
      assert.ok(!old_ids.includes(fresh.callback_id) && !old_ids.includes(fresh.error_id),
        `ids ${old_ids} then ${fresh.callback_id}, ${fresh.error_id}`);

      for (const old_id of old_ids) page.answer(old_id, 'for the old document');
      await assert_state(fresh.watched, 'pending');
      page.answer(fresh.callback_id, 'for this one');
      await assert_state(fresh.watched, 'resolved', 'for this one');
    });
  }
});

test('on WebKitGTK the reply promise settles the call, a JSON error message decoded', async () => {
  const page = new Page({ transport: 'webkit' }).load();
  const make_error = page.run('(message) => new Error(message)');
  const cases = [
    { settle: (post) => post.resolve(page.parse('{"kind":"json","value":[1]}')), how: 'resolved', value: { kind: 'json', value: [1] } },
    { settle: (post) => post.reject(make_error('"Command x not found"')), how: 'rejected', value: 'Command x not found' },
    { settle: (post) => post.reject(make_error('{"code":7}')), how: 'rejected', value: { code: 7 } },
    { settle: (post) => post.reject('not an Error'), how: 'rejected', value: 'not an Error' },
  ];
  for (const { settle, how, value } of cases) {
    const watched = watch(page.invoke('echo'));
    settle(page.posts[page.posts.length - 1]);
    await assert_state(watched, how, value, JSON.stringify(value));
  }
  // A message that is no JSON leaves the channel's own Error as it is.
  const watched = watch(page.invoke('echo'));
  const fault = make_error('the channel broke');
  page.posts[page.posts.length - 1].reject(fault);
  const state = await state_of(watched);
  assert.equal(state.how, 'rejected');
  assert.equal(state.value, fault);
});
