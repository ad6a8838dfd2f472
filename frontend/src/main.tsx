import { render } from 'preact';
import { App } from './app/App';
import { ErrorBoundary } from './app/ErrorBoundary';
import './styles/index.css';
import { loadFontsAfterStart } from './styles/loadFontsAfterStart';

const root = document.getElementById('root');
if (!root) throw new Error('Root element #root not found');

render(
  <ErrorBoundary>
    <App />
  </ErrorBoundary>,
  root,
);
loadFontsAfterStart();
