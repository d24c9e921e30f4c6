#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Traced {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.source.as_dyn_error())
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            use ::faultline::__private21::FaultlineProvide as _;
            self.source.faultline_provide(request);
            request.provide_ref::<::faultline::__private21::Backtrace>(&self.backtrace);
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Traced {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { source, backtrace } = self;
        __formatter.write_str("traced")
    }
}

