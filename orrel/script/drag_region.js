// Elements marked data-orrel-drag-region move the window like a title bar.
(function () {
  'use strict';
  const ipc = window.__ORREL_IPC__;
  if (!ipc) {
    return;
  }
  function ignore() {}
  document.addEventListener('mousedown', function (event) {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) ||
        !target.hasAttribute('data-orrel-drag-region')) {
      return;
    }
    const cmd = event.detail === 2 ? 'plugin:window|internal_toggle_maximize'
                                   : 'plugin:window|start_dragging';
    ipc.invoke(cmd, {}).then(ignore, ignore);
  });
})();
