#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for OnlyTrace {
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            request.provide_ref::<::faultline::__private21::Backtrace>(&self.backtrace);
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for OnlyTrace {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { backtrace } = self;
        __formatter.write_str("trace")
    }
}

