import { render } from 'preact';
import { App } from './app/App';
import { ErrorBoundary } from './app/ErrorBoundary';
import './styles/index.css';
import { fontsLoaded } from './styles/fontsLoaded';

const root = document.getElementById('root');
if (!root) throw new Error('Root element #root not found');

void fontsLoaded().then(() =>
  render(
    <ErrorBoundary>
      <App />
    </ErrorBoundary>,
    root,
  ),
);
