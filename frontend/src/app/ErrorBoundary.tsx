import { Component, type ComponentChildren, type ErrorInfo } from 'preact';
import { errorText } from '../api/errorText';

interface Props {
  children: ComponentChildren;
}

interface State {
  error: unknown;
}

/** Replaces the page by an error screen when rendering fails; "Try Again" mounts it afresh. */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('Lectaria app error:', error, info.componentStack);
    // A thrown null or undefined still has to count as a caught error.
    this.setState({ error: error ?? new Error(String(error)) });
  }

  override render() {
    if (this.state.error === null) return this.props.children;
    return (
      <div class="error-screen">
        <h1 class="error-screen-title">Something went wrong</h1>
        <p class="error-screen-text">The application encountered an unexpected error. Please restart the app.</p>
        <pre class="error-screen-detail">{errorText(this.state.error)}</pre>
        <button type="button" class="error-screen-retry" onClick={() => this.setState({ error: null })}>
          Try Again
        </button>
      </div>
    );
  }
}
